// The demo's freight documents: CT-e categories (one for hand-typed bills),
// the first company's CT-e in every state it lists (typing, processing,
// authorised with its insurance registration, cancelled, a hand-typed one and
// a paper freight bill), two trips with their orders, and a closed MDF-e on
// the second trip. Each CT-e of layout 4.00 carries what the published layout
// asks: its cities, CFOP and ICMS, the NF-e it carries, its cargo lines,
// vehicle and driver; the MDF-e its issue date, states, loading and unloading
// municipalities with their CT-e, vehicle and driver. The keys are the
// company's (its state, CNPJ and the month of emission) with the code the
// builders write. Nothing is drawn at random.
#include <string>

#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

namespace {

// Keeps the ASCII digits in order and drops everything else, so "12.345-6" becomes "123456" and a
// text without digits becomes empty. The access keys need the company's number in this form.
std::string digitos(const std::string& t) {
    std::string r;
    for (char c : t)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

} // namespace

// Reads the company, entities and cities already in the session, so those must be generated first.
// It then writes categories, trips, CT-e with their child rows and finally the MDF-e, which is
// built by querying the CT-e just stored. Category ids and trip ids are the fixed values 1 and 2,
// so a second run on the same database would repeat them.
void gerarDocumentosTransporte(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    // Leaves before writing anything when there is no company or fewer than two entities, since
    // the first company and the first two entities are indexed below.
    if (c.empresas.empty() || c.entidades.size() < 2) return;
    // Every date here is an offset from this day. With a base of 10 March, the CT-e are issued on
    // the 8th, and the cancellation and the MDF-e fall on the 9th.
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const int empresa = c.empresas.front();
    // The left join keeps the company's row even when its state is not registered; the state code
    // then falls back to 35, as it does for the entities in local().
    const auto emp = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35), E.UF, E.CIDADE FROM VELTA_FIS.EMPRESA E "
                             "LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                             {Variant(empresa)});
    // The number is kept in two forms: as stored, for the columns and for comparing with CPF_CNPJ,
    // and digits only, for the access keys.
    const std::string cgc = emp.rows.at(0)[0].toString();
    const std::string cnpj = digitos(cgc);
    const int codigoUf = emp.rows.at(0)[1].toInt();
    const Variant ufEmpresa = emp.rows.at(0)[2], cidadeEmpresa = emp.rows.at(0)[3];
    // The city (VELTA_FIN.CIDADE) of a name and state.
    auto cidade = [&](const Variant& nome, const Variant& uf) {
        // MIN yields one value even when several cities share the name, and NULL when none
        // matches, in which case the CT-e is stored with a null city.
        return s.selectValue("SELECT MIN(ID_CIDADE) FROM VELTA_FIN.CIDADE WHERE DESCRICAO = :1 AND UF = :2", {nome, uf});
    };
    // The sender, in the company's state, and the addressee, in another: legal
    // entities other than the company (the demo's first entities otherwise).
    auto entidade = [&](const std::string& onde, const Variant& padrao) {
        // The condition in onde is pasted into the SQL, so callers pass only literals, and it must
        // refer to the state as :2. The lowest id is taken, which makes the choice repeatable.
        const Variant e = s.selectValue("SELECT MIN(ID_ENTIDADE) FROM VELTA_VEN.ENTIDADE WHERE TIPO_PESSOA = 'J' AND "
                                        "CPF_CNPJ <> :1 AND " + onde,
                                        {Variant(cgc), ufEmpresa});
        return e.isNull() ? padrao : e;
    };
    // If no entity qualifies, the fallbacks may lie in any state, even the same one for both
    // parties; interna below covers that case.
    const Variant remetente = entidade("UF = :2", Variant(c.entidades[0]));
    const Variant destinatario = entidade("UF <> :2", Variant(c.entidades[1]));
    // The row's order matters to the callers: 0 is the city, 1 the state, 2 the state's code and 3
    // the CPF or CNPJ. The last two go into the keys of the sender's NF-e.
    auto local = [&](const Variant& id) {
        const auto r = s.query("SELECT E.CIDADE, E.UF, NVL(UF.CODIGO_ORGAO_SEFAZ, 35), E.CPF_CNPJ "
                               "FROM VELTA_VEN.ENTIDADE E LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF "
                               "WHERE E.ID_ENTIDADE = :1",
                               {id});
        return r.rows.at(0);
    };
    const auto origem = local(remetente), fim = local(destinatario);
    // The sending city is the company's, while the transport starts at the sender's city and ends
    // at the addressee's.
    const Variant cidadeEnvio = cidade(cidadeEmpresa, ufEmpresa), cidadeInicio = cidade(origem[0], origem[1]),
                  cidadeFim = cidade(fim[0], fim[1]);
    // Compares the states of the two parties, not the company's, and selects the CFOP: 5353 within
    // one state, 6353 between states.
    const bool interna = origem[1].toString() == fim[1].toString();
    // The companies compose their CT-e in layout 4.00, one request per CT-e.
    s.execute("UPDATE VELTA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '4.00' WHERE VERSAO_CTE_MODAL IS NULL");
    s.execute("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
              "VALUES (1, 'TRANSPORTE RODOVIÁRIO', 0)");
    // Marks the category as manual; the sixth entry of the list below uses it through its id 2.
    s.execute("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
              "VALUES (2, 'CONHECIMENTO DIGITADO', 1)");
    // The carrier entity of the company, the trips' emitter.
    const long long emitente = s.nextVal("VELTA_VEN.SQ_ENTIDADE");
    // Copies the company's registration into an entity, with a code derived from the new id: id 42
    // gets code 900042. The CT-e parties were chosen above, before this row existed.
    s.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, CIDADE, UF, "
              "ENDERECO, NUMERO, BAIRRO, CODIGO_MUNICIPIO, CEP) "
              "SELECT :1, :1 + 900000, RAZAO_SOCIAL, CGC, 'J', CIDADE, UF, ENDERECO, NUMERO, BAIRRO, "
              "CODIGO_MUNICIPIO, CEP FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :2",
              {Variant(emitente), Variant(empresa)});
    // Trip 1 is dated two days before the base day and trip 2 one day before it.
    for (int v = 1; v <= 2; ++v)
        s.execute("INSERT INTO VELTA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE, "
                  "DATA_VIAGEM) VALUES (:1, :2, :3, :4)",
                  {Variant(v), Variant(empresa), Variant(emitente), Variant::dateTime(dia - 3 + v)});
    // One row of the table that drives the loop; whatever varies between the CT-e comes from here
    // or from the running number.
    struct Conhecimento {
        // D is being typed, P processing, A authorised and C cancelled.
        const char* situacao;
        // "CTe" is electronic and gets an access key; "CT" is the paper bill and gets none.
        const char* especie;
        int categoria;
        int viagem;
        // The service price, from which the other amounts follow: cargo value is 18 times it,
        // weight 4 times and ICMS 12%. For 3100.00 that is 55,800.00, 12,400 and 372.00.
        double servico;
    };
    // The trip in each row also decides the MDF-e's contents, as it takes its documents from trip
    // 2. Changing a situation, species, trip or price there changes its totals.
    const Conhecimento lista[] = {
        {"D", "CTe", 1, 1, 1850.00}, {"D", "CTe", 1, 1, 2320.50}, {"P", "CTe", 1, 1, 990.00},
        {"A", "CTe", 1, 2, 3100.00}, {"C", "CTe", 1, 2, 1275.40}, {"D", "CTe", 2, 2, 640.00},
        {"A", "CT", 1, 2, 480.00},
    };
    // Must be the same day as DATA_EMISSAO below, because the year and month go into the access
    // key.
    const auto emissaoCTe = core::decodeDate(dia - 2);
    long long numero = 1201;
    for (const Conhecimento& k : lista) {
        const long long id = s.nextVal("VELTA_FIS.SQ_CTE");
        // A cancelled CT-e was authorised before, so it keeps its protocol, authorisation date and
        // insurance registration.
        const bool autorizado = std::string(k.situacao) == "A" || std::string(k.situacao) == "C";
        const bool eletronico = std::string(k.especie) != "CT";
        // Placeholders are reused: :7 is both issue and creation date, and :10 is the service
        // value, the amount receivable and the ICMS base. The rate 12 written in the SQL must
        // agree with the 0.12 that computes :21, and the series and model with those passed to the
        // key.
        s.execute("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                  "FORMA_EMISSAO, CHAVE_ACESSO, EMITENTE_CNPJ, DATA_EMISSAO, DATA_CRIACAO, VERSAO_MODAL, MODELO, "
                  "ID_REMETENTE, ID_DESTINATARIO, VALOR_TOTAL_SERVICO, VALOR_RECEBER, VALOR_CARGA, FECHADO, ESPECIE, "
                  "ID_CATEGORIA_CTE, USUARIO_CRIACAO, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, DATA_CANCELAMENTO, "
                  "CFOP, NATUREZA_OPERACAO, ID_CIDADE_ENVIO, ID_CIDADE_INICIO, ID_CIDADE_FIM, CST_ICMS, BASE_ICMS, "
                  "ALIQUOTA_ICMS, VALOR_ICMS, PRODUTO_PREDOMINANTE, RNTRC) "
                  "VALUES (:1, :2, :3, '1', :4, 1, :5, :6, :7, :7, '4.00', '57', :8, :9, :10, :10, :11, 1, :12, "
                  ":13, 'DEMO', :14, :15, :16, :17, 'PRESTACAO DE SERVICO DE TRANSPORTE', :18, :19, :20, '00', :10, "
                  "12, :21, 'CARNE BOVINA RESFRIADA', '12345678')",
                  {Variant(id), Variant(empresa), Variant(numero), Variant(k.situacao),
                   eletronico ? Variant(chaveAcesso(codigoUf, emissaoCTe.year, emissaoCTe.month, cnpj, 57, 1, numero,
                                                    1, id))
                              : Variant(std::string()),
                   Variant(cgc), Variant::dateTime(dia - 2), remetente, destinatario, Variant(k.servico),
                   Variant(k.servico * 18), Variant(k.especie), Variant(k.categoria),
                   autorizado ? Variant("135240000" + std::to_string(numero)) : Variant(),
                   autorizado ? Variant::dateTime(dia - 2) : Variant(),
                   std::string(k.situacao) == "C" ? Variant::dateTime(dia - 1) : Variant(),
                   Variant(interna ? 5353 : 6353), cidadeEnvio, cidadeInicio, cidadeFim,
                   Variant(k.servico * 0.12)});
        // The CT-e's id also serves as the id of this row and of the other child rows, which works
        // because each CT-e gets at most one row in each of these tables.
        s.execute("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO, "
                  "ID_CTE_VIAGEM) VALUES (:1, :1, :1, :2)",
                  {Variant(id), Variant(k.viagem)});
        // The CT-e and its trip order point to each other, so the CT-e is inserted first without
        // the link and receives it once the other row exists.
        s.execute("UPDATE VELTA_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = :1 WHERE ID_CTE = :1", {Variant(id)});
        // Only authorised and cancelled CT-e have a registration, and its situation follows
        // theirs. The number wraps the CT-e's own: 1204 gives "060812040001".
        if (autorizado)
            s.execute("INSERT INTO VELTA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL, SEGURADORA, APOLICE, "
                      "AVERBACAO, VALOR_CARGA, NUMERO_AVERBACAO, SITUACAO_AVERBACAO) "
                      "VALUES (:1, :1, 4, 'SEGURADORA DEMO', '7700123', NULL, :2, :3, :4)",
                      {Variant(id), Variant(k.servico * 18), Variant("0608" + std::to_string(numero) + "0001"),
                       Variant(std::string(k.situacao) == "C" ? "C" : "A")});
        // The sender's NF-e it carries, the weight, the truck and its driver.
        const long long nota = 5000 + numero;
        // The key is built from the sender's state and document with model 55, since the invoice
        // is the sender's and not the company's. CT-e 1201 carries NF-e 6201, and its value equals
        // the CT-e's cargo value.
        s.execute("INSERT INTO VELTA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO, VALOR_TOTAL) "
                  "VALUES (:1, :1, 55, :2, :3)",
                  {Variant(id), Variant(chaveAcesso(origem[2].toInt(), emissaoCTe.year, emissaoCTe.month,
                                                    origem[3].toString(), 55, 1, nota, 1, nota)),
                   Variant(k.servico * 18)});
        // The only cargo line of the CT-e, which the MDF-e later sums into its gross weight; a
        // service of 990.00 gives 3960.
        s.execute("INSERT INTO VELTA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, ID_CTE_TIPO_MEDIDA, "
                  "TIPO_MEDIDA, QUANTIDADE) VALUES (:1, :1, '01', 1, 'PESO BRUTO', :2)",
                  {Variant(id), Variant(k.servico * 4)});
        // The same truck is written again for the MDF-e below, so plate, code and tare have to
        // change in both places.
        s.execute("INSERT INTO VELTA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, CODIGO_INTERNO, PLACA, TARA, "
                  "CAPACIDADE_KG, CAPACIDADE_M3, TIPO_PROPRIEDADE, TIPO_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, UF) "
                  "VALUES (:1, :1, 'CAV01', 'QXA1B23', 8500, '25000', '90', 'P', 0, '03', '02', :2)",
                  {Variant(id), ufEmpresa});
        s.execute("INSERT INTO VELTA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                  "VALUES (:1, :1, 'JOSE CARLOS PEREIRA', '529.982.247-25')",
                  {Variant(id)});
        // The protocol, insurance and NF-e numbers derive from this one, so advancing it keeps
        // them distinct as well.
        ++numero;
    }
    // The MDF-e of the second trip: from the company's city with its CT-e to
    // their destinations, issued yesterday.
    const long long mdfe = s.nextVal("VELTA_FIS.SQ_MDFE");
    // Taken from the MDF-e's own issue day, as its month can differ from that of the CT-e: with a
    // base of 2 March 2026 the CT-e date from 28 February and the MDF-e from 1 March.
    const auto emissaoMDFe = core::decodeDate(dia - 1);
    // Number 301 and series 1 appear both in the SQL and in the key and must match. The gross
    // weight starts at 0 and is filled in once the documents are attached.
    s.execute("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, CHAVE_ACESSO, "
              "EMITENTE_CNPJ, ID_CTE_VIAGEM, SITUACAO_FECHAMENTO, DATA_EMISSAO, TIPO_AMBIENTE, TIPO_EMITENTE, MODAL, "
              "PROCESSO_EMISSAO, VERSAO_PROCESSO, UF_INICIO, UF_FIM, FORMA_EMISSAO, CODIGO_UNIDADE_PESO, PESO_BRUTO, "
              "TIPO_CARGA, PRODUTO_DESCRICAO, RNTRC) "
              "VALUES (:1, :2, 301, '1', 'D', :3, :4, 2, 'F', :5, 2, 1, 1, 0, '1.0', :6, :7, 1, '01', 0, 5, "
              "'CARNE BOVINA RESFRIADA', '12345678')",
              {Variant(mdfe), Variant(empresa),
               Variant(chaveAcesso(codigoUf, emissaoMDFe.year, emissaoMDFe.month, cnpj, 58, 1, 301, 1, mdfe)),
               Variant(cgc), Variant::dateTime(dia - 1), origem[1], fim[1]});
    // Loading takes place in the sender's city, the same one where the CT-e start.
    s.execute("INSERT INTO VELTA_FIS.MDFE_LOCAL_CARREGAMENTO (ID_MDFE_LOCAL_CARREGAMENTO, ID_MDFE, ID_CIDADE) "
              "VALUES (:1, :1, :2)",
              {Variant(mdfe), cidadeInicio});
    // Runs after the loop because it reads the stored CT-e through their trip links. Cancelled
    // CT-e and the paper bill are left out, so of trip 2's four documents 1204 and 1206 remain,
    // each unloading at its own final city.
    s.execute("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, ID_CTE, CHAVE_ACESSO, "
              "ID_CIDADE_DESCARREGAMENTO, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, VALOR) "
              "SELECT C.ID_CTE, :1, 1, C.ID_CTE, C.CHAVE_ACESSO, C.ID_CIDADE_FIM, C.NUMERO_DOCUMENTO, C.SERIE, "
              "C.DATA_EMISSAO, C.VALOR_CARGA FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO VP "
              "ON VP.ID_CTE = C.ID_CTE WHERE VP.ID_CTE_VIAGEM = 2 AND C.ESPECIE = 'CTe' AND C.SITUACAO <> 'C'",
              {Variant(mdfe)});
    // Needs the document rows above, as the sums would be NULL without them. The two services,
    // 3100.00 and 640.00, give a count of 2, a cargo value of 67,320.00 and a weight of 14,960.
    // One cargo line per CT-e keeps the join from counting a weight twice.
    s.execute("UPDATE VELTA_FIS.MDFE SET "
              "TOTAL_QTDE_CTE = (SELECT COUNT(*) FROM VELTA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = :1), "
              "TOTAL_VALOR_MERCADORIA_TRANSP = (SELECT SUM(D.VALOR) FROM VELTA_FIS.MDFE_DOCUMENTO D "
              "WHERE D.ID_MDFE = :1), "
              "PESO_BRUTO = (SELECT SUM(G.QUANTIDADE) FROM VELTA_FIS.CTE_CARGA G JOIN VELTA_FIS.MDFE_DOCUMENTO D "
              "ON D.ID_CTE = G.ID_CTE WHERE D.ID_MDFE = :1) WHERE ID_MDFE = :1",
              {Variant(mdfe)});
    s.execute("INSERT INTO VELTA_FIS.MDFE_VEICULO (ID_MDFE_VEICULO, ID_MDFE, ORDEM, CODIGO_INTERNO, PLACA, TARA, "
              "CAPACIDADE_KG, CAPACIDADE_M3, TIPO_RODADO, TIPO_CARROCERIA, UF) "
              "VALUES (:1, :1, 1, 'CAV01', 'QXA1B23', 8500, 25000, 90, '03', '02', :2)",
              {Variant(mdfe), ufEmpresa});
    // The same driver as on the CT-e, so the manifest agrees with the documents it lists.
    s.execute("INSERT INTO VELTA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) "
              "VALUES (:1, :1, 'JOSE CARLOS PEREIRA', '529.982.247-25')",
              {Variant(mdfe)});
    // The carrier issues the MDF-e too (its e-mail goes to it as well).
    s.execute("UPDATE VELTA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = :1 WHERE ID_MDFE = :2",
              {Variant(emitente), Variant(mdfe)});
}

} // namespace suitedb::demo
