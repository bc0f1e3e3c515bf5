/*
 * Opens a second connection to the test database and uses it to write and read the rows that
 * point-of-sale tests start from. The constructor must succeed first, since every other method
 * works through that one connection. A usual test writes a company with its points of sale, then
 * adds coupons and keeps the returned ids to read columns back. Updates of coupons can be made to
 * fail for a while through a trigger stored in the database itself.
 */
#include "edoc/pos/testing/FixturePDV.h"

#include <cctype>
#include <stdexcept>

#include "db/sqlite/session.h"
#include "suitedb/suitedb.h"

namespace PDV::testing {

using core::Variant;

BancoPDV::BancoPDV(framework::testing::BancoTeste& banco) : banco_(banco) {
    conexao_ = std::make_unique<db::Database>("ConexaoPDV");
    conexao_->setName("ConexaoPDV");
    conexao_->setParams({"SERVER NAME=" + banco.caminho(), "USER NAME=" + banco.usuario()});
    // Set before open(), so that the hook is already in place when the connection comes up.
    conexao_->afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
    conexao_->open();
}

BancoPDV::~BancoPDV() = default;

void BancoPDV::executa(const std::string& sql, const std::vector<Variant>& binds) { conexao_->execute(sql, binds); }

Variant BancoPDV::valor(const std::string& sql, const std::vector<Variant>& binds) {
    return conexao_->session().selectValue(sql, binds);
}

// The column name is joined into the SQL text because a bind can stand only for a value; the id is
// bound.
Variant BancoPDV::coluna(long long idCupom, const std::string& nome) {
    return valor("SELECT " + nome + " FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {Variant(idCupom)});
}

// The trigger is not TEMP, so it also stops updates made through other connections to the same
// file; inserts and deletes still pass. Its name is fixed, so a second call before
// permiteAlteracoes fails on the existing trigger.
void BancoPDV::recusaAlteracoes(const std::string& mensagem, const std::string& coluna) {
    std::string m;
    // The message becomes an SQL literal, so quotes are doubled: can't turns into can''t.
    for (char c : mensagem) m += c == '\'' ? std::string("''") : std::string(1, c);
    for (char c : coluna)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') throw std::invalid_argument(coluna);
    const std::string de = coluna.empty() ? std::string() : " OF " + coluna;
    conexao_->session().executeRaw("CREATE TRIGGER \"VELTA_PDV.TR_TESTE_RECUSA\" BEFORE UPDATE" + de + " ON "
                                   "\"VELTA_PDV.CUPOM\" BEGIN SELECT RAISE(ABORT, '" + m + "'); END;");
}

void BancoPDV::permiteAlteracoes() {
    conexao_->session().executeRaw("DROP TRIGGER IF EXISTS \"VELTA_PDV.TR_TESTE_RECUSA\"");
}

void BancoPDV::empresa(const ParametrosEmpresa& p, const std::vector<PontoVenda>& pdvs) {
    // Empty settings are stored as Null, so a default porta or senha leaves its column Null.
    auto nulo = [](const std::string& s) { return s.empty() ? Variant() : Variant(s); };
    executa("INSERT INTO VELTA_PDV.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (:1, :2, :3, 'SP')",
            {Variant(p.empresa), Variant("EMPRESA PDV " + std::to_string(p.empresa)), Variant(p.cnpj)});
    executa("INSERT INTO VELTA_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, "
            "EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, VERSAO_XML_NFCE, VERSAO_XML) "
            "VALUES (:1, :2, :3, :4, :5, :6, :7, 'Sem internet;Falha na SEFAZ', :8, :9)",
            {Variant(p.empresa), nulo(p.usuario), nulo(p.host), nulo(p.porta), nulo(p.grupo), nulo(p.senha),
             nulo(p.delimitador), nulo(p.versaoNFCe), nulo(p.versaoNFe)});
    executa("INSERT INTO VELTA_PDV.PARAMETROS_VENDA (CODIGO_EMPRESA, SERIE) VALUES (:1, :2)",
            {Variant(p.empresa), nulo(p.serieNFe)});
    // An empty list writes no points of sale. An unset optional gives Null, but a
    // contingenciaMotivo set to "" stays an empty string, as it does not go through nulo.
    for (const PontoVenda& v : pdvs)
        executa("INSERT INTO VELTA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
                "NFCE_IMPRESSORA, FORMA_IMPRESSAO, SERIE_NOTA, TIPO_EMISSAO_CONTINGENCIA, CONTINGENCIA_MOTIVO, "
                "TIPO_EMISSAO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, 1)",
                {Variant(p.empresa), Variant(v.sequencial), Variant("CAIXA " + std::to_string(v.sequencial)),
                 Variant(v.ativo), Variant(v.modoIntegracao), nulo(v.impressora), nulo(v.formaImpressao),
                 nulo(v.serieNota),
                 v.tipoEmissaoContingencia ? Variant(*v.tipoEmissaoContingencia) : Variant(),
                 v.contingenciaMotivo ? Variant(*v.contingenciaMotivo) : Variant()});
}

long long BancoPDV::cupom(const Cupom& c) {
    // The id is drawn before the insert because it may also serve as the coupon number: with id 7,
    // numero 0 stores 7, while numero 120 stores 120.
    const long long id = valor("SELECT VELTA_PDV.SQ_CUPOM.NEXTVAL FROM DUAL").toInt64();
    executa("INSERT INTO VELTA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, CHAVE_ACESSO, "
            "NUMERO_CUPOM, SERIE, TIPO_NOTA, TIPO_EMISSAO_NFCE, EMAIL, CRIACAO_USER, CRIACAO_DATA, DATA_EMISSAO) "
            "VALUES (:1, :2, :3, :4, :5, :6, '1', :7, :8, :9, 'CAIXA', SYSDATE, SYSDATE)",
            {Variant(id), Variant(c.empresa), Variant(c.pdv), Variant(c.situacao),
             c.chave.empty() ? Variant() : Variant(c.chave), Variant(c.numero ? c.numero : id),
             Variant(c.tipoNota), c.tipoEmissao ? Variant(*c.tipoEmissao) : Variant(),
             c.email.empty() ? Variant() : Variant(c.email)});
    return id;
}

} // namespace PDV::testing
