// The demo's document models: a report template listing the suppliers and an ODT
// declaration filled per carrier, in a document group every demo user belongs to;
// the same declaration is the one the freight payer of the CT-e asks for.
#include <zip.h>

#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// The source attribute repeats the name of the model's query, FORNECEDORES, and the detail band's
// column attributes repeat the columns that query selects. Renaming one side means renaming the
// other.
const char* const kRelacaoFornecedores = R"(<?xml version="1.0"?>
<report-template version="1" source="FORNECEDORES" title="Relação de Fornecedores">
  <page paper="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <band kind="page-header" height="12">
    <label left="0" top="0" width="120" height="7" caption="Relação de Fornecedores" size="12" bold="true"/>
    <shape left="0" top="9" width="190" height="1" kind="horizontal-line"/>
  </band>
  <band kind="detail" height="5">
    <field left="0" top="0" width="25" height="5" column="CODIGO_ENTIDADE"/>
    <field left="28" top="0" width="110" height="5" column="NOME"/>
    <field left="140" top="0" width="50" height="5" column="CPF_CNPJ"/>
  </band>
  <band kind="page-footer" height="6">
    <system left="140" top="0" width="50" height="5" data="page-of-count" text="Página " align="right"/>
  </band>
</report-template>
)";

// Packs the ODT, which is a zip archive, wholly in memory and returns its bytes. If the zip source
// cannot be created, or the archive cannot be opened or closed, the result is empty, and the
// caller stores it without a check.
core::Bytes declaracaoOdt() {
    // The placeholder is escaped because this is XML: the reader of the document sees RAZAO_SOCIAL
    // between double angle brackets. Both declaration models have a query that returns a column of
    // that name.
    const std::string content =
        R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)"
        R"(<text:h>Declaração</text:h><text:p>Declaramos que &lt;&lt;RAZAO_SOCIAL&gt;&gt; presta serviços de transporte a esta empresa.</text:p>)"
        R"(</office:text></office:body></office:document-content>)";
    // Must stay equal to the media type the manifest gives for the root entry.
    const std::string mime = "application/vnd.oasis.opendocument.text";
    // The manifest names the document's type and parts: without it a word
    // processor refuses the file.
    const std::string manifest =
        R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
        R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)";
    // Starts as an empty buffer that libzip grows while it writes the archive.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    if (!src) return {};
    // The opened archive takes over one reference to the source and drops it on closing. This
    // second reference keeps the buffer alive so that the finished bytes can still be read.
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, nullptr);
    core::Bytes out;
    if (z) {
        // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the
        // text. The strings must outlive zip_close, which is when their data is read.
        zip_file_add(z, "mimetype", zip_source_buffer(z, mime.data(), mime.size(), 0), 0);
        zip_file_add(z, "content.xml", zip_source_buffer(z, content.data(), content.size(), 0), 0);
        zip_file_add(z, "META-INF/manifest.xml", zip_source_buffer(z, manifest.data(), manifest.size(), 0), 0);
        // The entries are only queued until zip_close writes them, so the source holds no archive
        // before this point.
        if (zip_close(z) == 0 && zip_source_open(src) == 0) {
            // The position at the end gives the size of the archive; the source is then rewound
            // before reading.
            zip_source_seek(src, 0, SEEK_END);
            out.resize(std::size_t(zip_source_tell(src)));
            zip_source_seek(src, 0, SEEK_SET);
            zip_source_read(src, out.data(), out.size());
            zip_source_close(src);
        }
    }
    // Drops the reference kept above.
    zip_source_free(src);
    return out;
}

} // namespace

// Rows are tied together by literal ids: group 1, folder 1, models 1 to 3 and queries 1 to 4. A
// new model needs ids not used here. The database users and the CT-e must be in place before the
// call, because both are read below.
void gerarModelosDocumento(Session& s) {
    s.execute("INSERT INTO VELTA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Documentos de demonstração')");
    s.execute("INSERT INTO VELTA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO, DESCRICAO) "
              "VALUES (1, 1, 'Geral')");
    s.execute("INSERT INTO VELTA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) "
              "SELECT 1, USERNAME FROM VELTA.USUARIO_BANCO");
    const std::string relatorio = kRelacaoFornecedores;
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, "
              "ID_GRUPO_DOCUMENTO_PASTA) VALUES (1, 'Relação de fornecedores', 'R', :1, 1)",
              {Variant(core::Bytes(relatorio.begin(), relatorio.end()))});
    // The :NOME here lies inside an SQL string literal, so it is stored as text and not bound by
    // this insert. It matches the parameter NOME added next.
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
              "COMANDO_SQL) VALUES (1, 1, 'FORNECEDORES', 'SELECT CODIGO_ENTIDADE, NOME, CPF_CNPJ FROM "
              "VELTA_VEN.ENTIDADE WHERE UPPER(NOME) LIKE UPPER(:NOME) ORDER BY NOME')");
    // The default '%' makes the stored LIKE match all suppliers that have a name.
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, VALOR_DEFAULT, "
              "TAMANHO, ORDEM) VALUES (1, 'NOME', 'Nome', 'Caracter', '%', 200, 1)");
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
              "ID_GRUPO_DOCUMENTO_PASTA) VALUES (2, 'Declaração de transportadora', 'D', 'declaracao.odt', :1, 1)",
              {Variant(declaracaoOdt())});
    // The carriers are not named in the query: it takes those whose numbers stand in CLAUSULA_IN
    // under key 1.
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
              "COMANDO_SQL) VALUES (2, 2, 'TRANSPORTADORAS', 'SELECT RAZAO_SOCIAL FROM VELTA_VEN.TRANSPORTADORA "
              "WHERE SEQUENCIAL_TRANSPORTADORA IN (SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1)')");
    // The last value, 4, is the id of the search query that the next statement inserts, not of the
    // query that fills the document.
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM, "
              "PESQUISA_DESCRICAO, ID_MODELO_DOCUMENTO_QUERY) "
              "VALUES (2, 'TRANSPORTADORAS', 'Transportadoras', 'Lista de Valores', 120, 1, 1, 4)");
    // The list's search: the carriers by code and name.
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
              "COMANDO_SQL, PESQUISA) VALUES (4, 2, 'BUSCA_TRANSPORTADORAS', 'SELECT SEQUENCIAL_TRANSPORTADORA "
              "\"Código\", RAZAO_SOCIAL \"Razão Social\" FROM VELTA_VEN.TRANSPORTADORA ORDER BY RAZAO_SOCIAL', 1)");
    // The declaration the freight payer of the companies' CT-e asks for: the
    // same ODT, filled with the CT-e's issuing company (the CT-e the trip
    // documents print are in the IN-list key 17).
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
              "ID_GRUPO_DOCUMENTO_PASTA) VALUES (3, 'Declaração do tomador do frete', 'D', 'declaracao-tomador.odt', "
              ":1, 1)",
              {Variant(declaracaoOdt())});
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
              "COMANDO_SQL) VALUES (3, 3, 'EMITENTE', 'SELECT E.RAZAO_SOCIAL FROM VELTA_FIS.CTE C JOIN "
              "VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA WHERE C.ID_CTE IN (SELECT NUMERO FROM "
              "VELTA.CLAUSULA_IN WHERE CHAVE = 17)')");
    int documento = 0;
    // The payer depends on TOMADOR_PAPEL: 0 or null takes the sender, 1 to 3 the ID_EXPEDIDOR,
    // ID_RECEBEDOR or ID_DESTINATARIO, and other values ID_TOMADOR. A CT-e with role 3 thus yields
    // its ID_DESTINATARIO. DISTINCT leaves one row per company and payer however many CT-e they
    // share, CT-e without a payer drop out, and the ordering makes the numbering from 1
    // repeatable.
    for (const auto& tomador : s.query("SELECT DISTINCT X.CODIGO_EMPRESA, X.ID_ENTIDADE FROM (SELECT C.CODIGO_EMPRESA, "
                                       "CASE NVL(C.TOMADOR_PAPEL, 0) WHEN 0 THEN C.ID_REMETENTE WHEN 1 THEN "
                                       "C.ID_EXPEDIDOR WHEN 2 THEN C.ID_RECEBEDOR WHEN 3 THEN C.ID_DESTINATARIO ELSE "
                                       "C.ID_TOMADOR END ID_ENTIDADE FROM VELTA_FIS.CTE C) X WHERE X.ID_ENTIDADE IS "
                                       "NOT NULL ORDER BY 1, 2")
                                   .rows)
        s.execute("INSERT INTO VELTA_VEN.DOCUMENTOS_TRANSPORTADORA (ID_DOCUMENTOS_TRANSPORTADORA, CODIGO_EMPRESA, "
                  "ID_ENTIDADE, ID_MODELO_DOCUMENTO) VALUES (:1, :2, :3, 3)",
                  {Variant(++documento), tomador[0], tomador[1]});
}

} // namespace suitedb::demo
