// The e-document screen's roads: opened from an incoming invoice's "e&Doc" on
// velta-host's list, or by the screen's public entries as the suite's other
// modules call them (shipping lists, trips, CT-e, MDF-e, NFS-e, purchase
// orders). A road that sends or resolves a document ends with the document's
// state read back from the database; the demo gateway checks what it is sent
// against the published schemas.
#include "Roteiro_test.h"

#include "core/variant.h"
#include "ui/data/gridview.h"
#include "ui/form.h"

namespace roteiros {

namespace {

// The first incoming invoice of the list (closed, cancelled or denied) whose own NF-e is in `situacao`.
std::string notaComNFePropria(const std::string& situacao) {
    return "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F ON "
           "F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.SITUACAO IN ('F', 'C', 'R') AND F.EMITENTE = 1 AND "
           "F.SITUACAO = '" +
           situacao + "'";
}

// The state of the invoice's NF-e.
Conferencia nfeDaNota(const std::string& descricao, const std::string& situacao) {
    return confere(descricao,
                   "SELECT F.SITUACAO FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                   "N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota",
                   situacao);
}
Conferencia protocoloDaNota() {
    return existe("o protocolo e o XML autorizado da NF-e gravados",
                  "SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                  "N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota AND "
                  "F.NUMERO_PROTOCOLO IS NOT NULL AND F.ARQUIVO_NFE IS NOT NULL");
}

// The NF-e of a shipping list (its :nota) in `situacao`, counted.
std::string nfeDoRomaneio(const std::string& situacao) {
    return "SELECT COUNT(*) FROM VELTA_VEN.V_NOTAS_ROMANEIO V JOIN VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = "
           "V.ID_NOTA_FISCAL WHERE V.SEQUENCIAL_ROMANEIO = :nota AND F.SITUACAO " +
           situacao;
}

// The user ticks (or unticks) the check box of the grid view's row whose
// `campo` holds the first value of `consulta`; a box already so is left alone.
Passo marcaNaGrade(const std::string& visao, const std::string& campo, const std::string& consulta, bool marcada) {
    return faz(std::string(marcada ? "marca" : "desmarca") + " em " + visao + " a linha de " + campo,
               [=](Percurso& p, ui::Form& f) {
                   auto* v = dynamic_cast<ui::data::GridDBTableView*>(f.findComponentDeep(visao));
                   if (!v) p.para("a tela " + f.name() + " não mostra a grade " + visao);
                   ui::data::GridColumn* chave = v->columnByFieldName(campo);
                   ui::data::GridColumn* sel = v->columnByFieldName("SEL");
                   if (!chave || !sel) p.para("a grade " + visao + " não tem as colunas " + campo + " e SEL");
                   const core::Variant procurado = p.valor(consulta);
                   v->fullExpand();
                   for (int i = 0; i < v->rowCount(); ++i) {
                       const ui::data::ViewRow& r = v->row(i);
                       if (r.kind != ui::data::ViewRow::Kind::Data || v->value(r.record, chave).toString() !=
                                                                          procurado.toString())
                           continue;
                       const bool agora = v->value(r.record, sel).toString() == "1";
                       if (agora != marcada && !v->toggleCheck(i, sel)) p.para("a caixa da linha não muda");
                       return;
                   }
                   p.para("a grade " + visao + " não mostra a linha de " + campo + " " + procurado.toString());
               });
}

} // namespace

std::vector<Roteiro> roteirosEDoc() {
    return {
        // ---- the NF-e page, from an incoming invoice of the list ----------------------------
        {"Envia pelo e-Doc da lista a NF-e própria em digitação de uma nota de entrada",
         naLista(notaComNFePropria("D"), "BtneDoc", "F_eDoc"),
         {clica("btnEnvia"), sai()},
         {nfeDaNota("a NF-e autorizada", "A"), protocoloDaNota()}},

        {"Resolve pelo e-Doc da lista a NF-e própria em processamento de uma nota de entrada",
         naLista(notaComNFePropria("P"), "BtneDoc", "F_eDoc"),
         {clica("btnResolve"), sai()},
         {nfeDaNota("a NF-e autorizada", "A"), protocoloDaNota()}},

        {"Resolve as NF-e da contingência EPEC pela lista do e-Doc",
         naLista(notaComNFePropria("A") + " AND N.CODIGO_EMPRESA = (SELECT MIN(CODIGO_EMPRESA) FROM "
                                          "VELTA_NFE.PARAMETROS WHERE ATIVA_CONTROLE_EPEC = 1)",
                 "BtneDoc", "F_eDoc"),
         {faz("guarda a NF-e em processamento na contingência EPEC",
              [](Percurso& p, ui::Form&) {
                  p.valores["epec"] = p.valor("SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE "
                                              "FORMA_EMISSAO = 4 AND SITUACAO = 'P'");
              }),
          abre("btnContingencia", "F_eDocContingenciaEPEC",
               {marcaNaGrade("cxGridNFeTB", "ID_NOTA_FISCAL",
                             "SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND "
                             "SITUACAO = 'R'",
                             false),
                clica("b_Resolver"), sai("SpeedButton2")}),
          sai()},
         {confere("a NF-e da contingência autorizada",
                  "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :epec", "A")}},

        // ---- the shipping-list page, opened by the list's module ----------------------------
        {"Envia as NF-e em digitação do romaneio 9101",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9101 FROM DUAL"),
         {clica("btnEnvia"), sai()},
         {nenhum("nenhuma NF-e do romaneio sem autorização", nfeDoRomaneio("<> 'A'")),
          existe("as NF-e do romaneio autorizadas", nfeDoRomaneio("= 'A'"))}},

        {"Muda as observações das NF-e do romaneio 9102",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9102 FROM DUAL"),
         {abre("btnObservacoesRomaneio", "F_eDocObservacao",
               {digita("DBMemoObservacoes", "Entregar pela doca 2"), responde("Existe mais de uma NFe selecionada", ui::mrYes), grava()}),
          sai()},
         {confere("a observação nas notas do romaneio",
                  "SELECT COUNT(*) FROM VELTA_VEN.V_NOTAS_ROMANEIO V JOIN VELTA_MAT.NOTA_SAIDA S ON "
                  "S.SEQUENCIAL_NOTA_SAIDA = V.SEQUENCIAL_NOTA_SAIDA WHERE V.SEQUENCIAL_ROMANEIO = :nota AND "
                  "S.OBSERVACOES_CORPO = 'Entregar pela doca 2'",
                  "3")}},

    };
}

} // namespace roteiros
