// The readers of the gateway's status, mode and certificate replies.
#include "edoc/U_StatusEDoc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace StatusEDoc;

// One reply and what its reader must answer. In the NF-e and CT-e tables antes differs from
// selecao where a known word must move the selector and equals it where an unknown word must leave
// it; scan is nullopt when the label must not be touched.
struct CasoStatus {
    const char* nome;
    const char* retorno;
    int antes;   // the selector's entry before the reading
    const char* ambiente;
    const char* modo;
    int selecao;
    bool motivo;
    std::optional<std::string> scan;
    const char* sefaz;
};

void confere(const CasoStatus& c, const LeituraStatus& r) {
    // The rows of a table share these assertions, so the trace is what names the failing row.
    // EXPECT rather than ASSERT lets one run report each field that differs.
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(r.ambiente, c.ambiente);
    EXPECT_EQ(r.modo, c.modo);
    EXPECT_EQ(r.selecao, c.selecao);
    EXPECT_EQ(r.motivoVisivel, c.motivo);
    EXPECT_EQ(r.scan, c.scan);
    EXPECT_EQ(r.sefaz, c.sefaz);
}

TEST(StatusNFe, CadaPalavraDeModoESeparador) {
    // The same layout is read with bars, line breaks and semicolons, also inside a value:
    // "Serviço;em|Operação" must come out as "Serviço em Operação". The last three rows hold words
    // without an entry, and their reason box follows the kept entry: hidden for DPEC at 0, shown
    // for SCAN at 2.
    const CasoStatus casos[] = {
        {"Normal com barras",
         "AMBIENTE=Homologação|MODOATUAL=Normal|SCAN=107|Serviço em Operação|NORMAL=107|Serviço em Operação|"
         "[Estatística]|Enviados=3",
         2, "Homologação", "Normal", 0, false, "Serviço em Operação", "Serviço em Operação"},
        {"FSDA com quebras de linha",
         "AMBIENTE=Produção\r\nMODOATUAL=FSDA\r\nSCAN=108\r\nServiço Paralisado\r\nNORMAL=107\r\nServiço em "
         "Operação\r\n[Estatística]\r\nEnviados=0\r\n",
         0, "Produção", "FSDA", 1, true, "Serviço Paralisado", "Serviço em Operação"},
        {"FS com ponto e vírgula",
         "AMBIENTE=Produção;MODOATUAL=FS;SCAN=107;Serviço;em|Operação;NORMAL=109;Fora do ar;[Estatística]", 0,
         "Produção", "FS", 1, true, "Serviço em Operação", "Fora do ar"},
        {"SVCAN", "AMBIENTE=2|MODOATUAL=SVCAN|SCAN=107|Em operação|NORMAL=109|Fora|[Estatística]", 0, "2", "SVCAN",
         2, true, "Em operação", "Fora"},
        {"SVCRS", "AMBIENTE=2|MODOATUAL=SVCRS|SCAN=107|Em operação|NORMAL=109|Fora|[Estatística]", 0, "2", "SVCRS",
         2, true, "Em operação", "Fora"},
        {"EPEC", "AMBIENTE=2|MODOATUAL=EPEC|SCAN=107|Em operação|NORMAL=109|Fora|[Estatística]", 0, "2", "EPEC", 3,
         true, "Em operação", "Fora"},
        {"normal em minúsculas deixa a seleção",
         "AMBIENTE=2|MODOATUAL=normal|SCAN=107|Ok|NORMAL=107|Ok|[Estatística]", 3, "2", "normal", 3, true, "Ok",
         "Ok"},
        {"DPEC deixa a seleção", "AMBIENTE=2|MODOATUAL=DPEC|SCAN=107|Ok|NORMAL=107|Ok|[Estatística]", 0, "2", "DPEC",
         0, false, "Ok", "Ok"},
        {"SCAN deixa a seleção", "AMBIENTE=2|MODOATUAL=SCAN|SCAN=107|Ok|NORMAL=107|Ok|[Estatística]", 2, "2", "SCAN",
         2, true, "Ok", "Ok"},
    };
    for (const CasoStatus& c : casos) confere(c, validarStatus(c.retorno, c.antes));
}

TEST(StatusCTe, SVCSPSemMotivoEFSDAComMotivo) {
    // Only FS-DA asks for a reason here, so both SVC rows start at entry 1, where the box would be
    // visible, and must end with it hidden. In the line-break row the four-byte skip eats "107\r"
    // and the trim removes the "\n" left before "Ok". EPEC gives an empty word and keeps entry 1,
    // box included.
    const CasoStatus casos[] = {
        {"Normal", "AMBIENTE=2|MODOATUAL=Normal|SCAN=107|Ok|NORMAL=107|Em operação|[Estatística]", 3, "2", "Normal",
         0, false, "Ok", "Em operação"},
        {"FSDA", "AMBIENTE=2|MODOATUAL=FSDA|SCAN=107|Ok|NORMAL=108|Paralisado|[Estatística]", 0, "2", "FSDA", 1,
         true, "Ok", "Paralisado"},
        {"SVCRS", "AMBIENTE=1|MODOATUAL=SVCRS|SCAN=107|Ok|NORMAL=108|Paralisado|[Estatística]", 1, "1", "SVCRS", 2,
         false, "Ok", "Paralisado"},
        {"SVCSP esconde o motivo", "AMBIENTE=1|MODOATUAL=SVCSP|SCAN=107|Ok|NORMAL=108|Paralisado|[Estatística]", 1,
         "1", "SVCSP", 3, false, "Ok", "Paralisado"},
        {"quebras de linha ficam no texto",
         "AMBIENTE=2\r\nMODOATUAL=Normal\r\nSCAN=107\r\nOk\r\nNORMAL=107\r\nEm operação\r\n[Estatística]", 2, "2",
         "Normal", 0, false, "Ok", "Em operação"},
        {"EPEC não é modo de CT-e", "AMBIENTE=2|MODOATUAL=EPEC|SCAN=107|Ok|NORMAL=107|Ok|[Estatística]", 1, "2", "",
         1, true, "Ok", "Ok"},
    };
    for (const CasoStatus& c : casos) confere(c, validarStatusCTe(c.retorno, c.antes));
}

TEST(StatusMDFe, NormalOuContingenciaSemTocarNoScan) {
    // The replies do carry a SCAN= section, so nullopt shows that the reader passes over it rather
    // than finding it absent. The last row fixes that the comparison with "Normal" is
    // case-sensitive: "NORMAL" selects entry 1.
    const CasoStatus casos[] = {
        {"Normal", "AMBIENTE=2|MODOATUAL=Normal|SCAN=107|Ok|NORMAL=107|Em operação|[Estatística]", 1, "2", "Normal",
         0, false, std::nullopt, "Em operação"},
        {"contingência", "AMBIENTE=2|MODOATUAL=CONTINGENCIA|SCAN=107|Ok|NORMAL=108|Paralisado|[Estatística]", 0, "2",
         "CONTINGENCIA", 1, true, std::nullopt, "Paralisado"},
        {"NORMAL em maiúsculas não é Normal",
         "AMBIENTE=2|MODOATUAL=NORMAL|SCAN=107|Ok|NORMAL=107|Ok|[Estatística]", 0, "2", "NORMAL", 1, true,
         std::nullopt, "Ok"},
    };
    for (const CasoStatus& c : casos) confere(c, validarStatusMDFe(c.retorno, c.antes));
}

TEST(StatusEDoc, CertificadoVencidoTomaOs43CaracteresDoAviso) {
    // The first row has text after the time, so the 43rd character is the blank before the dash
    // and the expected notice ends in that blank. The second reply ends with the time, one
    // character short of 43, and its lower-case spelling must survive the case-blind search.
    struct {
        const char* retorno;
        std::optional<std::string> aviso;
    } casos[] = {
        {"EXCEPTION|EspdManCertificadoException|CERTIFICADO VENCIDO EM 01/12/2026 10:00:00 - renove-o",
         "Atenção! CERTIFICADO VENCIDO EM 01/12/2026 10:00:00 "},
        {"AMBIENTE=2|Certificado vencido em 05/11/2026 08:00:00", "Atenção! Certificado vencido em 05/11/2026 08:00:00"},
        {"AMBIENTE=2|MODOATUAL=Normal|SCAN=107|Ok|NORMAL=107|Ok|[Estatística]", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(avisoCertificadoVencido(c.retorno), c.aviso) << c.retorno;
}

TEST(StatusEDoc, PainelDeFalhaPeloTamanhoDoTexto) {
    // The two sides of the limit: 99 characters still get the large, centred form with line breaks
    // before them, 100 get the small one.
    const std::string de99(99, 'x');
    const std::string de100(100, 'x');
    // 98 letters and one accented one: 99 characters, 100 bytes.
    const std::string acentuado = std::string(98, 'x') + "ç";
    struct {
        std::string texto;
        int tamanho;
        bool negrito;
        bool centralizado;
        bool quebras;
    } casos[] = {
        {de99, 12, true, true, true},
        {acentuado, 12, true, true, true},
        {de100, 8, false, false, false},
        {"Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.", 12, true, true, true},
    };
    for (const auto& c : casos) {
        // The traced size is in bytes, so the accented text and de100 both show 100; the expected
        // values tell them apart.
        SCOPED_TRACE(c.texto.size());
        const ApresentacaoFalha a = apresentacaoFalha(c.texto);
        EXPECT_EQ(a.tamanho, c.tamanho);
        EXPECT_EQ(a.negrito, c.negrito);
        EXPECT_EQ(a.centralizado, c.centralizado);
        EXPECT_EQ(a.texto, c.quebras ? "\r\n\r\n" + c.texto : c.texto);
    }
}

TEST(StatusEDoc, PalavrasEFormasDeEmissao) {
    // SVC-SP is the row where the two functions part: the NF-e one has no case for it and returns
    // it with its hyphen, while the CT-e one drops every hyphen.
    struct {
        const char* descricao;
        const char* nfe;
        const char* cte;
    } palavras[] = {{"FS-DA", "FSDA", "FSDA"},    {"SVC-AN", "SVCAN", "SVCAN"}, {"SVC-RS", "SVCRS", "SVCRS"},
                    {"SVC-SP", "SVC-SP", "SVCSP"}, {"Normal", "Normal", "Normal"}, {"EPEC", "EPEC", "EPEC"}};
    for (const auto& p : palavras) {
        EXPECT_EQ(palavraModoNFe(p.descricao), p.nfe);
        EXPECT_EQ(palavraModoCTe(p.descricao), p.cte);
    }
    // Index 1 must win over its text, which carries the disabled mark, and index 2 must be settled
    // by the text alone. Index -1 with an empty text stands for a selector without a choice and
    // falls back to Normal.
    struct {
        int indice;
        const char* texto;
        int codigo;
        const char* descricao;
    } nfe[] = {{0, "Normal", 1, "Normal"}, {1, "FS-DA (Desabilitado)", 5, "FS-DA"}, {2, "SVC-AN", 6, "SVC-AN"},
               {2, "SVC-RS", 7, "SVC-RS"}, {3, "EPEC", 4, "EPEC"},                   {-1, "", 1, "Normal"}};
    for (const auto& c : nfe) {
        const auto f = formaEmissaoNFe(c.indice, c.texto);
        EXPECT_EQ(f.codigo, c.codigo) << c.texto;
        EXPECT_EQ(f.descricao, c.descricao);
        // The form is built from code and description only, so the reason is still empty at this
        // point and has to come from the caller.
        EXPECT_TRUE(f.MotivoContingencia.empty());
    }
    // The fifth value is for index 4, which has no entry and must fall back to Normal.
    const int cte[] = {1, 5, 7, 8, 1};
    const char* cteNomes[] = {"Normal", "FS-DA", "SVC-RS", "SVC-SP", "Normal"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(formaEmissaoCTe(i).codigo, cte[i]);
        EXPECT_EQ(formaEmissaoCTe(i).descricao, cteNomes[i]);
    }
    // The MDF-e descriptions are in capitals, unlike the "Normal" of the other two kinds, so a
    // comparison of descriptions across kinds would fail.
    EXPECT_EQ(formaEmissaoMDFe(0).descricao, "NORMAL");
    EXPECT_EQ(formaEmissaoMDFe(1).codigo, 2);
    EXPECT_EQ(formaEmissaoMDFe(1).descricao, "CONTINGENCIA");
}

TEST(StatusEDoc, ModoDaConfiguracaoDoCTe) {
    // The mixed-case "ModoOperacao" row shows that the mode key is found whatever its case.
    // Outside contingency the environment stays empty even though AMBIENTE=2 is present, and in
    // contingency a missing AMBIENTE gives "Produção".
    struct {
        const char* configuracao;
        const char* modo;
        const char* ambiente;
    } casos[] = {
        {"NumeroAutomatico=0\r\nMODOOPERACAO=Normal\r\nAMBIENTE=2\r\n", "NORMAL", ""},
        {"NumeroAutomatico=0\r\nModoOperacao=FSDA\r\nAMBIENTE=2\r\n", "CONTINGENCIA", "Homologação"},
        {"MODOOPERACAO=FSDA\r\nAMBIENTE=1\r\n", "CONTINGENCIA", "Produção"},
        {"MODOOPERACAO=FSDA", "CONTINGENCIA", "Produção"},
    };
    for (const auto& c : casos) {
        const ModoCTe m = lerModoCTe(c.configuracao);
        EXPECT_EQ(m.modo, c.modo) << c.configuracao;
        EXPECT_EQ(m.ambiente, c.ambiente) << c.configuracao;
    }
}

TEST(StatusEDoc, RespostaDoModoEAvisoDoCertificado) {
    EXPECT_EQ(textoModo("OK| Modo alterado para EPEC ", "|"), "Modo alterado para EPEC");
    // Only the first delimiter splits the reply; later ones belong to the message.
    EXPECT_EQ(textoModo("OK|a|b", "|"), "a|b");
    EXPECT_EQ(textoModo(" sem delimitador ", "|"), "sem delimitador");
    // Days around each change of text for a limit of 50: 49 still warns and 50 no longer does, so
    // the limit itself is excluded. 0 and -1 have texts of their own, which do not depend on the
    // limit.
    struct {
        long long dias;
        const char* aviso;
    } casos[] = {{-1, "O Certificado Digital expirou!"},
                 {0, "O Certificado Digital Vence Hoje!"},
                 {12, "Faltam 12 Dia(s) para vencer o Certificado Digital!"},
                 {49, "Faltam 49 Dia(s) para vencer o Certificado Digital!"},
                 {50, ""},
                 {60, ""}};
    for (const auto& c : casos) EXPECT_EQ(avisoCertificado(c.dias, 50), c.aviso) << c.dias;
    EXPECT_EQ(textoDocumentosPendentes(3), "Documentos em Contingência não Autorizados: 3 (Transmitir)");
}

} // namespace
