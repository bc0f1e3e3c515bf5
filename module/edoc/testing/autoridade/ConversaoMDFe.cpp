// The MDF-e (layout 3.00) from its TX2 text: the main block between
// "incluirenviMDFe" and "salvarenviMDFe" and the groups after it, the road
// modal's groups ("incluirRodo", "incluircondutor", "incluirdisp" ...) inside
// infModal, checked against the road modal's own schema.
#include "edoc/testing/autoridade/Conversao.h"

#include "core/ascii.h"

#include <cctype>
#include <map>

namespace ClienteEDoc::testing::autoridade {

namespace {

// One row of the table that ties a TX2 field to its place in the XML. The entrada function finds a
// row by id, nome and grupo together, and bloco then writes the value at caminho below the element
// that stands for the block.
struct Campo {
    // The part of the field name after its first underscore, which may hold an underscore itself:
    // "CPF_RODO_28" has the id "RODO_28".
    const char* id;
    const char* nome;
    // The lookup ignores case, but bloco also passes this spelling on as the block's name and
    // compares it exactly with "infMunDescarga", so the rows of one group must be spelled alike.
    const char* grupo;     // the block it belongs to ("" the main block)
    const char* caminho;   // from that block's element
};

// A last step that starts with '@' is an attribute, the other steps are elements: "xLgr_31" in the
// main block lands in emit/enderEmit/xLgr. An id alone is not a key, since "33" is xCpl in the
// main block and tpProp in Rodo, and "42" is repeated the same way. A name alone is not one
// either: the main block has CEP for the emitter and for both lotacao places, told apart by id.
constexpr Campo kCampos[] = {
    {"2", "versao", "", "@versao"},
    {"3", "id", "", "@Id"},
    {"5", "cUF", "", "ide/cUF"},
    {"6", "tpAmb", "", "ide/tpAmb"},
    {"7", "tpEmit", "", "ide/tpEmit"},
    {"20", "tpTransp", "", "ide/tpTransp"},
    {"8", "mod", "", "ide/mod"},
    {"9", "serie", "", "ide/serie"},
    {"10", "nMDF", "", "ide/nMDF"},
    {"11", "cMDF", "", "ide/cMDF"},
    {"12", "cDV", "", "ide/cDV"},
    {"13", "modal", "", "ide/modal"},
    {"14", "dhEmi", "", "ide/dhEmi"},
    {"15", "tpEmis", "", "ide/tpEmis"},
    {"16", "procEmi", "", "ide/procEmi"},
    {"17", "verProc", "", "ide/verProc"},
    {"18", "UFIni", "", "ide/UFIni"},
    {"19", "UFFim", "", "ide/UFFim"},
    {"26", "CNPJ", "", "emit/CNPJ"},
    {"27", "IE", "", "emit/IE"},
    {"28", "xNome", "", "emit/xNome"},
    {"29", "xFant", "", "emit/xFant"},
    {"31", "xLgr", "", "emit/enderEmit/xLgr"},
    {"32", "nro", "", "emit/enderEmit/nro"},
    {"33", "xCpl", "", "emit/enderEmit/xCpl"},
    {"34", "xBairro", "", "emit/enderEmit/xBairro"},
    {"35", "cMun", "", "emit/enderEmit/cMun"},
    {"36", "xMun", "", "emit/enderEmit/xMun"},
    {"37", "CEP", "", "emit/enderEmit/CEP"},
    {"38", "UF", "", "emit/enderEmit/UF"},
    {"39", "fone", "", "emit/enderEmit/fone"},
    {"40", "email", "", "emit/enderEmit/email"},
    {"42", "versaoModal", "", "infModal/@versaoModal"},
    {"69", "qCTe", "", "tot/qCTe"},
    {"70", "qCT", "", "tot/qCT"},
    {"71", "qNFe", "", "tot/qNFe"},
    {"72", "qNF", "", "tot/qNF"},
    {"73", "vCarga", "", "tot/vCarga"},
    {"74", "cUnid", "", "tot/cUnid"},
    {"75", "qCarga", "", "tot/qCarga"},
    {"79", "infAdFisco", "", "infAdic/infAdFisco"},
    {"80", "infCpl", "", "infAdic/infCpl"},
    {"200", "tpCarga", "", "prodPred/tpCarga"},
    {"201", "xProd", "", "prodPred/xProd"},
    {"202", "cEAN", "", "prodPred/cEAN"},
    {"203", "NCM", "", "prodPred/NCM"},
    {"204", "CEP", "", "prodPred/infLotacao/infLocalCarrega/CEP"},
    {"207", "CEP", "", "prodPred/infLotacao/infLocalDescarrega/CEP"},
    {"179", "CNPJ", "", "infRespTec/CNPJ"},
    {"180", "xContato", "", "infRespTec/xContato"},
    {"181", "email", "", "infRespTec/email"},
    {"182", "fone", "", "infRespTec/fone"},
    {"183", "idCSRT", "", "infRespTec/idCSRT"},
    {"184", "hashCSRT", "", "infRespTec/hashCSRT"},
    // groups of the document
    {"21", "cMunCarrega", "infMunCarrega", "cMunCarrega"},
    {"22", "xMunCarrega", "infMunCarrega", "xMunCarrega"},
    {"24", "UFPer", "infPercurso", "UFPer"},
    {"46", "cMunDescarga", "infMunDescarga", "cMunDescarga"},
    {"47", "xMunDescarga", "infMunDescarga", "xMunDescarga"},
    {"49", "chCTe", "infCTe", "chCTe"},
    {"52", "nCT", "infCT", "nCT"},
    {"53", "serie", "infCT", "serie"},
    {"55", "dEmi", "infCT", "dEmi"},
    {"56", "vCarga", "infCT", "vCarga"},
    {"58", "chNFe", "infNFe", "chNFe"},
    {"59", "SegCodBarra", "infNFe", "SegCodBarra"},
    {"61", "CNPJ", "infNF", "CNPJ"},
    {"62", "UF", "infNF", "UF"},
    {"63", "nNF", "infNF", "nNF"},
    {"64", "serie", "infNF", "serie"},
    {"65", "dEmi", "infNF", "dEmi"},
    {"66", "vNF", "infNF", "vNF"},
    {"67", "PIN", "infNF", "PIN"},
    {"77", "nLacre", "lacres", "nLacre"},
    {"153", "respSeg", "seg", "infResp/respSeg"},
    {"154", "CNPJ", "seg", "infResp/CNPJ"},
    {"155", "CPF", "seg", "infResp/CPF"},
    {"156", "xSeg", "seg", "infSeg/xSeg"},
    {"157", "CNPJ", "seg", "infSeg/CNPJ"},
    {"158", "nApol", "seg", "nApol"},
    {"159", "nAver", "NAVER", "nAver"},
    // road modal
    {"RODO_2", "RNTRC", "Rodo", "infANTT/RNTRC"},
    {"RODO_5", "cInt", "Rodo", "veicTracao/cInt"},
    {"RODO_6", "placa", "Rodo", "veicTracao/placa"},
    {"RODO_7", "tara", "Rodo", "veicTracao/tara"},
    {"RODO_8", "capKG", "Rodo", "veicTracao/capKG"},
    {"RODO_9", "capM3", "Rodo", "veicTracao/capM3"},
    {"RODO_28", "CPF", "Rodo", "veicTracao/prop/CPF"},
    {"RODO_29", "CNPJ", "Rodo", "veicTracao/prop/CNPJ"},
    {"RODO_11", "RNTRC", "Rodo", "veicTracao/prop/RNTRC"},
    {"RODO_30", "xNome", "Rodo", "veicTracao/prop/xNome"},
    {"RODO_31", "IE", "Rodo", "veicTracao/prop/IE"},
    {"RODO_32", "UF", "Rodo", "veicTracao/prop/UF"},
    {"33", "tpProp", "Rodo", "veicTracao/prop/tpProp"},
    {"RODO_34", "tpRod", "Rodo", "veicTracao/tpRod"},
    {"RODO_35", "tpCar", "Rodo", "veicTracao/tpCar"},
    {"RODO_36", "UF", "Rodo", "veicTracao/UF"},
    {"RODO_213", "categCombVeic", "Rodo", "infANTT/valePed/categCombVeic"},
    {"RODO_3", "CIOT", "INFCIOT", "CIOT"},
    {"RODO_161", "CNPJ", "INFCIOT", "CNPJ"},
    {"RODO_162", "CPF", "INFCIOT", "CPF"},
    {"RODO_13", "xNome", "condutor", "xNome"},
    {"RODO_14", "CPF", "condutor", "CPF"},
    {"RODO_16", "cInt", "veicReboque", "cInt"},
    {"RODO_17", "placa", "veicReboque", "placa"},
    {"RODO_18", "tara", "veicReboque", "tara"},
    {"RODO_19", "capKG", "veicReboque", "capKG"},
    {"RODO_20", "capM3", "veicReboque", "capM3"},
    {"RODO_37", "CPF", "veicReboque", "prop/CPF"},
    {"RODO_38", "CNPJ", "veicReboque", "prop/CNPJ"},
    {"RODO_22", "RNTRC", "veicReboque", "prop/RNTRC"},
    {"RODO_39", "xNome", "veicReboque", "prop/xNome"},
    {"RODO_40", "IE", "veicReboque", "prop/IE"},
    {"RODO_41", "UF", "veicReboque", "prop/UF"},
    {"42", "tpProp", "veicReboque", "prop/tpProp"},
    {"RODO_43", "tpCar", "veicReboque", "tpCar"},
    {"RODO_44", "UF", "veicReboque", "UF"},
    {"RODO_25", "CNPJForn", "disp", "CNPJForn"},
    {"RODO_26", "CNPJPg", "disp", "CNPJPg"},
    {"RODO_27", "nCompra", "disp", "nCompra"},
    {"RODO_71", "vValePed", "disp", "vValePed"},
    {"RODO_212", "tpValePed", "disp", "tpValePed"},
    {"RODO_172", "CPF", "INFCONTRATANTE", "CPF"},
    {"RODO_173", "CNPJ", "INFCONTRATANTE", "CNPJ"},
    {"210", "xNome", "INFCONTRATANTE", "xNome"},
    {"211", "idEstrangeiro", "INFCONTRATANTE", "idEstrangeiro"},
    {"219", "NroContrato", "INFCONTRATANTE", "infContrato/NroContrato"},
    {"220", "vContratoGlobal", "INFCONTRATANTE", "infContrato/vContratoGlobal"},
    {"185", "xNome", "infPag", "xNome"},
    {"186", "CPF", "infPag", "CPF"},
    {"187", "CNPJ", "infPag", "CNPJ"},
    {"188", "idEstrangeiro", "infPag", "idEstrangeiro"},
    {"189", "vContrato", "infPag", "vContrato"},
    {"214", "indAltoDesemp", "infPag", "indAltoDesemp"},
    {"190", "indPag", "infPag", "indPag"},
    {"216", "vAdiant", "infPag", "vAdiant"},
    {"217", "indAntecipaAdiant", "infPag", "indAntecipaAdiant"},
    {"218", "tpAntecip", "infPag", "tpAntecip"},
    {"215", "PIX", "infPag", "infBanc/PIX"},
    {"191", "codBanco", "infPag", "infBanc/codBanco"},
    {"192", "codAgencia", "infPag", "infBanc/codAgencia"},
    {"193", "CNPJIPEF", "infPag", "infBanc/CNPJIPEF"},
    {"194", "tpComp", "Comp", "tpComp"},
    {"195", "vComp", "Comp", "vComp"},
    {"196", "xComp", "Comp", "xComp"},
    {"197", "nParcela", "infPrazo", "nParcela"},
    {"198", "dVenc", "infPrazo", "dVenc"},
    {"199", "vParcela", "infPrazo", "vParcela"},
};

// Goes through the table row by row and returns the first one where id, name and group all agree,
// ignoring case. The pointer is into the static table, so it stays good for the whole run. A null
// result means the field is not known in this block, even if another block has it.
const Campo* entrada(const std::string& grupo, const std::string& nome, const std::string& id) {
    for (const Campo& c : kCampos)
        if (core::ascii::equalNoCase(c.id, id) && core::ascii::equalNoCase(c.nome, nome) &&
            core::ascii::equalNoCase(c.grupo, grupo))
            return &c;
    return nullptr;
}

// Walks the TX2 blocks recursively and builds the tree below d_.info. That pointer must be set
// before bloco runs, because the groups of the main block are hung from it whatever element is
// being filled.
class Montador {
public:
    explicit Montador(DocumentoXml& d) : d_(d) {}

    // Reached only when a road group or field needs it, so a document without road blocks gets no
    // rodo element, and converteMDFe then finds no modal to order.
    NoXml& rodo() { return d_.info->filho("infModal").filho("rodo"); }
    NoXml& antt() { return rodo().filho("infANTT"); }

    // Places the fields of one block in no, then calls itself for each child block with the
    // element chosen for it. An empty grupo means the main block; for the others it is the name
    // under which the table lists their fields.
    void bloco(const BlocoTx2& b, NoXml& no, const std::string& grupo) {
        for (const auto& [campo, valor] : b.campos) {
            // The split is at the first underscore because road ids contain one too:
            // "placa_RODO_6" gives "placa" and "RODO_6". Without an underscore, substr takes the
            // whole text as the name, and p + 1 wraps to 0, so the id is the whole text as well.
            const auto p = campo.find('_');
            const std::string nome = campo.substr(0, p);
            const std::string id = campo.substr(p + 1);
            const Campo* c = entrada(grupo, nome, id);
            if (!c) {
                // A field the table does not list for this block is kept under its own name,
                // directly in the current element, so that it shows in the result instead of
                // vanishing.
                no.novo(nome).texto(valor);
            } else if (grupo.empty() && id == "3") {
                // The id is split after its leading letters: "MDFe35..." gives the prefix "MDFe"
                // and a key starting with "35". A value that starts with a digit leaves the prefix
                // empty.
                std::size_t i = 0;
                while (i < valor.size() && std::isalpha(static_cast<unsigned char>(valor[i]))) ++i;
                d_.prefixoId = valor.substr(0, i);
                d_.chave = valor.substr(i);
                // The attribute is rebuilt with a fixed "MDFe" rather than the prefix that was
                // sent. It has to equal the root name plus the key, which is what completa hands
                // to poeAssinatura.
                d_.info->atributo("Id", "MDFe" + d_.chave);
            } else {
                no.poe(c->caminho, valor);
            }
        }
        for (const BlocoTx2& g : b.blocos) {
            // Block names are compared in upper case, so the spelling used in the TX2 text does
            // not change where a group goes.
            const std::string n = core::ascii::upper(g.nome);
            // The order of the tests matters. A block nested in another group is caught first and
            // goes straight into the current element; the placements by name further down serve
            // only the children of the main block. There, filho is used for the containers that
            // several blocks share, such as infANTT, and novo for groups that come once per block.
            // A nested NAVER gets no element of its own, so its fields join the group around it.
            NoXml* alvo = nullptr;
            if (!grupo.empty() && n == "NAVER") alvo = &no;
            else if (grupo == "infMunDescarga" && (n == "INFCTE" || n == "INFCT" || n == "INFNFE" || n == "INFNF"))
                alvo = &no.novo(g.nome == "INFCTE" ? "infCTe" : g.nome);
            else if (!grupo.empty()) alvo = &no.novo(g.nome);
            else if (n == "INFMUNCARREGA") alvo = &d_.info->filho("ide").novo("infMunCarrega");
            else if (n == "INFPERCURSO") alvo = &d_.info->filho("ide").novo("infPercurso");
            else if (n == "INFMUNDESCARGA") alvo = &d_.info->filho("infDoc").novo("infMunDescarga");
            else if (n == "LACRES") alvo = &d_.info->novo("lacres");
            else if (n == "SEG") alvo = &d_.info->novo("seg");
            else if (n == "RODO") alvo = &rodo();
            else if (n == "INFCIOT") alvo = &antt().novo("infCIOT");
            else if (n == "CONDUTOR") alvo = &rodo().filho("veicTracao").novo("condutor");
            else if (n == "VEICREBOQUE") alvo = &rodo().novo("veicReboque");
            else if (n == "DISP") alvo = &antt().filho("valePed").novo("disp");
            else if (n == "INFCONTRATANTE") alvo = &antt().novo("infContratante");
            else if (n == "INFPAG") alvo = &antt().novo("infPag");
            else if (n == "COMP") alvo = &antt().filho("infPag").novo("Comp");
            else if (n == "INFPRAZO") alvo = &antt().filho("infPag").novo("infPrazo");
            else alvo = &d_.info->novo(g.nome);
            // The child is given the table's spelling of its group, so "INFMUNDESCARGA" becomes
            // "infMunDescarga" and passes the exact comparison made one level down. A name with no
            // rows in the table goes on as it was written.
            std::string nome = g.nome;
            for (const Campo& c : kCampos)
                if (core::ascii::equalNoCase(c.grupo, g.nome)) nome = c.grupo;
            bloco(g, *alvo, nome);
        }
    }

private:
    DocumentoXml& d_;
};

} // namespace

// Builds the tree first, then looks up the modal, and lets completa add the supplement and the
// signature and put everything in order. The nodes hang from raiz on the heap, so the info and
// modal pointers still hold after d is returned.
DocumentoXml converteMDFe(const DocumentoTx2& doc) {
    DocumentoXml d;
    d.modelo = Modelo::MDFe;
    d.xmlns = kNsMDFe;
    d.esquema = "mdfe-3.00/mdfe_v3.00.xsd";
    d.esquemaModal = "mdfe-3.00/mdfeModalRodoviario_v3.00.xsd";
    d.raiz = std::make_unique<NoXml>("MDFe");
    d.info = &d.raiz->novo("infMDFe");
    Montador(d).bloco(doc.raiz, *d.info, "");
    // Looked up only after bloco, since rodo is made while the blocks are placed. It may be null,
    // which completa checks for.
    d.modal = d.info->caminho("infModal/rodo");
    // Needs chave, info, esquema and modal already filled in; the address ends just where the key
    // is to follow.
    completa(d, "infMDFeSupl", "qrCodMDFe", "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=");
    return d;
}

} // namespace ClienteEDoc::testing::autoridade
