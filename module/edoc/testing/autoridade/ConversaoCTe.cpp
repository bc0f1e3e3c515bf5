// The CT-e (layout 4.00) from its TX2 text. The field ids are the numbers of
// the gateway's CT-e layout (cUF_5, cnpj_95, vTPrest_228 ...); the groups
// follow the main block ("incluirinfQ" ... "salvarinfQ"). The road modal goes
// inside infModal and is checked against its own schema.
#include "edoc/testing/autoridade/Conversao.h"

#include "core/ascii.h"

#include <cctype>
#include <map>

namespace ClienteEDoc::testing::autoridade {

namespace {

// One known field. The id finds the row, and nome must then agree with the name in the text,
// ignoring case. A path segment starting with "@" is an attribute:
// "infCTeNorm/infModal/@versaoModal" sets versaoModal on infModal.
struct Campo {
    int id;
    const char* nome;
    const char* caminho;   // from infCte, or from the group's element for the ids of a group
};

// The main block.
const std::map<int, Campo>& principal() {
    // Built once, on the first call, and the same object is returned from then on. poeCampo relies
    // on this when it recognises the main table by its address.
    static const std::map<int, Campo> m = [] {
        // The id alone decides the group where the same element name occurs in several: CST_609
        // goes to ICMS00, CST_613 to ICMS20 and CST_619 to ICMS60. The value is not looked at, so
        // a text that uses the id of another group gets that group's element. In the same way
        // toma_36 opens toma3 and toma_38 opens toma4.
        std::map<int, Campo> r;
        const Campo lista[] = {
            {2, "versao", "@versao"},
            {3, "id", "@Id"},
            {5, "cUF", "ide/cUF"},
            {6, "cCT", "ide/cCT"},
            {7, "CFOP", "ide/CFOP"},
            {8, "natOp", "ide/natOp"},
            {9, "forPag", "ide/forPag"},
            {10, "mod", "ide/mod"},
            {11, "serie", "ide/serie"},
            {12, "nCT", "ide/nCT"},
            {13, "dhEmi", "ide/dhEmi"},
            {14, "tpImp", "ide/tpImp"},
            {15, "tpEmis", "ide/tpEmis"},
            {16, "cDV", "ide/cDV"},
            {17, "tpAmb", "ide/tpAmb"},
            {18, "tpCTe", "ide/tpCTe"},
            {1414, "chCTe", "infCteComp/chCTe"},
            {19, "procEmi", "ide/procEmi"},
            {20, "verProc", "ide/verProc"},
            {21, "refCTE", "ide/refCTE"},
            {672, "cMunEnv", "ide/cMunEnv"},
            {673, "xMunEnv", "ide/xMunEnv"},
            {674, "UFEnv", "ide/UFEnv"},
            {25, "modal", "ide/modal"},
            {26, "tpServ", "ide/tpServ"},
            {27, "cMunIni", "ide/cMunIni"},
            {28, "xMunIni", "ide/xMunIni"},
            {29, "UFIni", "ide/UFIni"},
            {30, "cMunFim", "ide/cMunFim"},
            {31, "xMunFim", "ide/xMunFim"},
            {32, "UFFim", "ide/UFFim"},
            {33, "retira", "ide/retira"},
            {34, "xDetRetira", "ide/xDetRetira"},
            {1406, "indIEToma", "ide/indIEToma"},
            {36, "toma", "ide/toma3/toma"},
            {38, "toma", "ide/toma4/toma"},
            {39, "CNPJ", "ide/toma4/CNPJ"},
            {40, "CPF", "ide/toma4/CPF"},
            {41, "IE", "ide/toma4/IE"},
            {42, "xNome", "ide/toma4/xNome"},
            {43, "xFant", "ide/toma4/xFant"},
            {44, "fone", "ide/toma4/fone"},
            {46, "xLgr", "ide/toma4/enderToma/xLgr"},
            {47, "nro", "ide/toma4/enderToma/nro"},
            {48, "xCpl", "ide/toma4/enderToma/xCpl"},
            {49, "xBairro", "ide/toma4/enderToma/xBairro"},
            {50, "cMun", "ide/toma4/enderToma/cMun"},
            {51, "xMun", "ide/toma4/enderToma/xMun"},
            {52, "CEP", "ide/toma4/enderToma/CEP"},
            {53, "UF", "ide/toma4/enderToma/UF"},
            {54, "cPais", "ide/toma4/enderToma/cPais"},
            {55, "xPais", "ide/toma4/enderToma/xPais"},
            {601, "email", "ide/toma4/email"},
            {602, "dhCont", "ide/dhCont"},
            {603, "xJust", "ide/xJust"},
            {87, "xObs", "compl/xObs"},
            // emitter
            {95, "CNPJ", "emit/CNPJ"},
            {96, "IE", "emit/IE"},
            {99, "IEST", "emit/IEST"},
            {97, "xNome", "emit/xNome"},
            {98, "xFant", "emit/xFant"},
            {100, "xLgr", "emit/enderEmit/xLgr"},
            {101, "nro", "emit/enderEmit/nro"},
            {102, "xCpl", "emit/enderEmit/xCpl"},
            {103, "xBairro", "emit/enderEmit/xBairro"},
            {104, "cMun", "emit/enderEmit/cMun"},
            {105, "xMun", "emit/enderEmit/xMun"},
            {106, "CEP", "emit/enderEmit/CEP"},
            {107, "UF", "emit/enderEmit/UF"},
            {110, "fone", "emit/enderEmit/fone"},
            {1573, "CRT", "emit/CRT"},
            // sender
            {112, "CNPJ", "rem/CNPJ"},
            {113, "CPF", "rem/CPF"},
            {114, "IE", "rem/IE"},
            {115, "xNome", "rem/xNome"},
            {116, "xFant", "rem/xFant"},
            {117, "fone", "rem/fone"},
            {119, "xLgr", "rem/enderReme/xLgr"},
            {120, "nro", "rem/enderReme/nro"},
            {121, "xCpl", "rem/enderReme/xCpl"},
            {122, "xBairro", "rem/enderReme/xBairro"},
            {123, "cMun", "rem/enderReme/cMun"},
            {124, "xMun", "rem/enderReme/xMun"},
            {125, "CEP", "rem/enderReme/CEP"},
            {126, "UF", "rem/enderReme/UF"},
            {127, "cPais", "rem/enderReme/cPais"},
            {128, "xPais", "rem/enderReme/xPais"},
            {604, "email", "rem/email"},
            // shipper
            {165, "CNPJ", "exped/CNPJ"},
            {166, "CPF", "exped/CPF"},
            {167, "IE", "exped/IE"},
            {168, "xNome", "exped/xNome"},
            {169, "fone", "exped/fone"},
            {171, "xLgr", "exped/enderExped/xLgr"},
            {172, "nro", "exped/enderExped/nro"},
            {173, "xCpl", "exped/enderExped/xCpl"},
            {174, "xBairro", "exped/enderExped/xBairro"},
            {175, "cMun", "exped/enderExped/cMun"},
            {176, "xMun", "exped/enderExped/xMun"},
            {177, "CEP", "exped/enderExped/CEP"},
            {178, "UF", "exped/enderExped/UF"},
            {179, "cPais", "exped/enderExped/cPais"},
            {180, "xPais", "exped/enderExped/xPais"},
            {605, "email", "exped/email"},
            // receiver
            {182, "CNPJ", "receb/CNPJ"},
            {183, "CPF", "receb/CPF"},
            {184, "IE", "receb/IE"},
            {185, "xNome", "receb/xNome"},
            {186, "fone", "receb/fone"},
            {188, "xLgr", "receb/enderReceb/xLgr"},
            {189, "nro", "receb/enderReceb/nro"},
            {190, "xCpl", "receb/enderReceb/xCpl"},
            {191, "xBairro", "receb/enderReceb/xBairro"},
            {192, "cMun", "receb/enderReceb/cMun"},
            {193, "xMun", "receb/enderReceb/xMun"},
            {194, "CEP", "receb/enderReceb/CEP"},
            {195, "UF", "receb/enderReceb/UF"},
            {196, "cPais", "receb/enderReceb/cPais"},
            {197, "xPais", "receb/enderReceb/xPais"},
            {606, "email", "receb/email"},
            // addressee
            {199, "CNPJ", "dest/CNPJ"},
            {200, "CPF", "dest/CPF"},
            {201, "IE", "dest/IE"},
            {202, "xNome", "dest/xNome"},
            {203, "fone", "dest/fone"},
            {204, "ISUF", "dest/ISUF"},
            {206, "xLgr", "dest/enderDest/xLgr"},
            {207, "nro", "dest/enderDest/nro"},
            {208, "xCpl", "dest/enderDest/xCpl"},
            {209, "xBairro", "dest/enderDest/xBairro"},
            {210, "cMun", "dest/enderDest/cMun"},
            {211, "xMun", "dest/enderDest/xMun"},
            {212, "CEP", "dest/enderDest/CEP"},
            {213, "UF", "dest/enderDest/UF"},
            {214, "cPais", "dest/enderDest/cPais"},
            {215, "xPais", "dest/enderDest/xPais"},
            {608, "email", "dest/email"},
            // withdrawal place of the old layouts
            {217, "CNPJ", "locRet/CNPJ"},
            {218, "CPF", "locRet/CPF"},
            {219, "xNome", "locRet/xNome"},
            {220, "xLgr", "locRet/xLgr"},
            {221, "nro", "locRet/nro"},
            {222, "xCpl", "locRet/xCpl"},
            {223, "xBairro", "locRet/xBairro"},
            {224, "cMun", "locRet/cMun"},
            {225, "xMun", "locRet/xMun"},
            {226, "UF", "locRet/UF"},
            // values and taxes
            {228, "vTPrest", "vPrest/vTPrest"},
            {229, "vRec", "vPrest/vRec"},
            {609, "CST", "imp/ICMS/ICMS00/CST"},
            {610, "vBC", "imp/ICMS/ICMS00/vBC"},
            {611, "pICMS", "imp/ICMS/ICMS00/pICMS"},
            {612, "vICMS", "imp/ICMS/ICMS00/vICMS"},
            {613, "CST", "imp/ICMS/ICMS20/CST"},
            {614, "pRedBC", "imp/ICMS/ICMS20/pRedBC"},
            {615, "vBC", "imp/ICMS/ICMS20/vBC"},
            {616, "pICMS", "imp/ICMS/ICMS20/pICMS"},
            {617, "vICMS", "imp/ICMS/ICMS20/vICMS"},
            {618, "CST", "imp/ICMS/ICMS45/CST"},
            {619, "CST", "imp/ICMS/ICMS60/CST"},
            {620, "vBCSTRet", "imp/ICMS/ICMS60/vBCSTRet"},
            {621, "vICMSSTRet", "imp/ICMS/ICMS60/vICMSSTRet"},
            {622, "pICMSSTRet", "imp/ICMS/ICMS60/pICMSSTRet"},
            {623, "vCred", "imp/ICMS/ICMS60/vCred"},
            {624, "CST", "imp/ICMS/ICMS90/CST"},
            {625, "pRedBC", "imp/ICMS/ICMS90/pRedBC"},
            {626, "vBC", "imp/ICMS/ICMS90/vBC"},
            {627, "pICMS", "imp/ICMS/ICMS90/pICMS"},
            {628, "vICMS", "imp/ICMS/ICMS90/vICMS"},
            {629, "vCred", "imp/ICMS/ICMS90/vCred"},
            {630, "CST", "imp/ICMS/ICMSOutraUF/CST"},
            {631, "pRedBCOutraUF", "imp/ICMS/ICMSOutraUF/pRedBCOutraUF"},
            {632, "vBCOutraUF", "imp/ICMS/ICMSOutraUF/vBCOutraUF"},
            {633, "pICMSOutraUF", "imp/ICMS/ICMSOutraUF/pICMSOutraUF"},
            {634, "vICMSOutraUF", "imp/ICMS/ICMSOutraUF/vICMSOutraUF"},
            {635, "indSN", "imp/ICMS/ICMSSN/indSN"},
            {267, "infAdFisco", "imp/infAdFisco"},
            {676, "vBCUFFim", "imp/ICMSUFFim/vBCUFFim"},
            {677, "pFCPUFFim", "imp/ICMSUFFim/pFCPUFFim"},
            {678, "pICMSUFFim", "imp/ICMSUFFim/pICMSUFFim"},
            {679, "pICMSInter", "imp/ICMSUFFim/pICMSInter"},
            {680, "pICMSInterPart", "imp/ICMSUFFim/pICMSInterPart"},
            {681, "vICMSUFFim", "imp/ICMSUFFim/vICMSUFFim"},
            {682, "vICMSUFIni", "imp/ICMSUFFim/vICMSUFIni"},
            {683, "vFCPUFFim", "imp/ICMSUFFim/vFCPUFFim"},
            // the normal CT-e
            {671, "vCarga", "infCTeNorm/infCarga/vCarga"},
            {271, "proPred", "infCTeNorm/infCarga/proPred"},
            {272, "xOutCat", "infCTeNorm/infCarga/xOutCat"},
            {636, "versaoModal", "infCTeNorm/infModal/@versaoModal"},
            {637, "nFat", "infCTeNorm/cobr/fat/nFat"},
            {638, "vOrig", "infCTeNorm/cobr/fat/vOrig"},
            {639, "vDesc", "infCTeNorm/cobr/fat/vDesc"},
            {640, "vLiq", "infCTeNorm/cobr/fat/vLiq"},
            {452, "chCte", "infCTeNorm/infCteSub/chCte"},
            {1412, "indAlteraToma", "infCTeNorm/infCteSub/indAlteraToma"},
            {454, "refNFe", "infCTeNorm/infCteSub/tomaICMS/refNFe"},
            {456, "CNPJ", "infCTeNorm/infCteSub/tomaICMS/refNF/CNPJ"},
            {457, "mod", "infCTeNorm/infCteSub/tomaICMS/refNF/mod"},
            {458, "serie", "infCTeNorm/infCteSub/tomaICMS/refNF/serie"},
            {460, "nro", "infCTeNorm/infCteSub/tomaICMS/refNF/nro"},
            {461, "valor", "infCTeNorm/infCteSub/tomaICMS/refNF/valor"},
            {462, "dEmi", "infCTeNorm/infCteSub/tomaICMS/refNF/dEmi"},
            {463, "refCte", "infCTeNorm/infCteSub/tomaICMS/refCte"},
            {465, "refCteAnu", "infCTeNorm/infCteSub/refCteAnu"},
            {509, "chCte", "infCteAnu/chCte"},
            {510, "dEmi", "infCteAnu/dEmi"},
            // road modal
            {305, "RNTRC", "infCTeNorm/infModal/rodo/RNTRC"},
            {306, "dPrev", "infCTeNorm/infModal/rodo/dPrev"},
            {307, "lota", "infCTeNorm/infModal/rodo/lota"},
            {1001, "CIOT", "infCTeNorm/infModal/rodo/CIOT"},
            {354, "xNome", "infCTeNorm/infModal/rodo/moto/xNome"},
            {355, "CPF", "infCTeNorm/infModal/rodo/moto/CPF"},
            {467, "chCTe", "infCteComp/chCTe"},
            // technical responsible
            {471, "CNPJ", "infRespTec/CNPJ"},
            {472, "xContato", "infRespTec/xContato"},
            {473, "email", "infRespTec/email"},
            {474, "fone", "infRespTec/fone"},
            {475, "idCSRT", "infRespTec/idCSRT"},
            {476, "hashCSRT", "infRespTec/hashCSRT"},
        };
        // emplace keeps the first row when an id is repeated, so a second row with the same id
        // would be dropped without notice.
        for (const Campo& c : lista) r.emplace(c.id, c);
        return r;
    }();
    return m;
}

// The fields of the groups, from the group's element.
const std::map<int, Campo>& deGrupo() {
    // Kept apart from the main table because some ids occur in both with another meaning or path:
    // 605 is the email of exped in the main block but mod in a group, and 354 is the full path to
    // the driver's xNome there but plain xNome here. Paths start at the group's own element, so
    // CPF_343 inside a veic block becomes veic/prop/CPF.
    static const std::map<int, Campo> m = [] {
        std::map<int, Campo> r;
        const Campo lista[] = {
            {156, "chave", "chave"},
            {157, "PIN", "PIN"},
            {158, "dPrev", "dPrev"},
            {605, "mod", "mod"},
            {131, "nRoma", "nRoma"},
            {132, "serie", "serie"},
            {133, "nDoc", "nDoc"},
            {134, "dEmi", "dEmi"},
            {135, "vBC", "vBC"},
            {136, "vICMS", "vICMS"},
            {137, "vBCST", "vBCST"},
            {138, "vST", "vST"},
            {139, "vProd", "vProd"},
            {140, "vNF", "vNF"},
            {141, "nCFOP", "nCFOP"},
            {142, "nPeso", "nPeso"},
            {143, "PIN", "PIN"},
            {145, "CNPJ", "locRet/CNPJ"},
            {146, "CPF", "locRet/CPF"},
            {147, "xNome", "locRet/xNome"},
            {148, "xLgr", "locRet/xLgr"},
            {149, "nro", "locRet/nro"},
            {150, "xCpl", "locRet/xCpl"},
            {151, "xBairro", "locRet/xBairro"},
            {152, "cMun", "locRet/cMun"},
            {153, "xMun", "locRet/xMun"},
            {154, "UF", "locRet/UF"},
            {159, "tpDoc", "tpDoc"},
            {160, "descOutros", "descOutros"},
            {161, "nDoc", "nDoc"},
            {162, "dEmi", "dEmi"},
            {163, "vDocFisc", "vDocFisc"},
            {231, "xNome", "xNome"},
            {232, "vComp", "vComp"},
            {264, "cUnid", "cUnid"},
            {265, "tpMed", "tpMed"},
            {266, "qCarga", "qCarga"},
            {279, "respSeg", "respSeg"},
            {280, "xSeg", "xSeg"},
            {281, "nApol", "nApol"},
            {282, "nAver", "nAver"},
            {283, "vCarga", "vCarga"},
            {371, "CNPJ", "CNPJ"},
            {372, "CPF", "CPF"},
            {373, "IE", "IE"},
            {374, "UF", "UF"},
            {375, "xNome", "xNome"},
            {380, "chCTe", "chCTe"},
            {1418, "chCTeMultimodal", "chCTeMultimodal"},
            {467, "chCTe", "chCTe"},
            {1414, "chCTe", "chCTe"},
            {469, "xNome", "xNome"},
            {470, "vComp", "vComp"},
            {311, "CNPJForn", "CNPJForn"},
            {312, "nCompra", "nCompra"},
            {313, "CNPJPg", "CNPJPg"},
            {314, "vValePed", "vValePed"},
            {332, "cInt", "cInt"},
            {333, "RENAVAM", "RENAVAM"},
            {334, "placa", "placa"},
            {335, "tara", "tara"},
            {336, "capKG", "capKG"},
            {337, "capM3", "capM3"},
            {338, "tpProp", "tpProp"},
            {339, "tpVeic", "tpVeic"},
            {340, "tpRod", "tpRod"},
            {341, "tpCar", "tpCar"},
            {342, "UF", "UF"},
            {343, "CPF", "prop/CPF"},
            {344, "CNPJ", "prop/CNPJ"},
            {345, "RNTRC", "prop/RNTRC"},
            {346, "xNome", "prop/xNome"},
            {347, "IE", "prop/IE"},
            {349, "UF", "prop/UF"},
            {350, "tpProp", "prop/tpProp"},
            {354, "xNome", "xNome"},
            {355, "CPF", "CPF"},
            {89, "xCampo", "@xCampo"},
            {90, "xTexto", "xTexto"},
        };
        // As in the main table, the first row of a repeated id wins.
        for (const Campo& c : lista) r.emplace(c.id, c);
        return r;
    }();
    return m;
}

// Where each group's element goes.
struct Lugar {
    // grupo is the block word of the text and nome the element written for it. They are separate
    // because the two may differ in case, and XML names are case-sensitive: the block infCTeComp
    // becomes the element infCteComp.
    const char* grupo;
    const char* pai;    // from infCte ("" for infCte itself)
    const char* nome;
};

// These places hold only for groups directly under the main block; bloco ignores the table for
// nested ones. A new group needs a row here, or its element lands directly under infCte with the
// block's own name.
constexpr Lugar kLugares[] = {
    {"InfNFe", "infCTeNorm/infDoc", "infNFe"},
    {"InfNF", "infCTeNorm/infDoc", "infNF"},
    {"InfOutros", "infCTeNorm/infDoc", "infOutros"},
    {"Comp", "vPrest", "Comp"},
    {"infQ", "infCTeNorm/infCarga", "infQ"},
    {"seg", "infCTeNorm", "seg"},
    {"emiDocAnt", "infCTeNorm/docAnt", "emiDocAnt"},
    {"infCTeMultimodal", "infCTeNorm/infServVinc", "infCTeMultimodal"},
    {"infCTeComp", "", "infCteComp"},
    {"valePed", "infCTeNorm/infModal/rodo", "valePed"},
    {"veic", "infCTeNorm/infModal/rodo", "veic"},
    {"moto", "infCTeNorm/infModal/rodo", "moto"},
    {"ObsCont", "compl", "ObsCont"},
};

// Walks the path one segment at a time through filho: "infCTeNorm/infDoc" takes infCTeNorm from
// the start node and then infDoc from that. An empty path returns the start node itself, which the
// infCTeComp row relies on. It handles element names only, not the "@" of attributes.
NoXml& ate(NoXml& de, std::string_view caminho) {
    NoXml* n = &de;
    while (!caminho.empty()) {
        const auto barra = caminho.find('/');
        // With no slash left, barra is npos and substr takes the whole remainder as the last name;
        // the next line then empties the path and ends the loop.
        n = &n->filho(std::string(caminho.substr(0, barra)));
        caminho = barra == std::string_view::npos ? std::string_view() : caminho.substr(barra + 1);
    }
    return *n;
}

// "cnpj_95" -> ("cnpj", 95); -1 when the name carries no number.
std::pair<std::string, int> separa(const std::string& campo) {
    // The last underscore counts, so a name may hold others: "placa_rodo_6" gives ("placa_rodo",
    // 6). Without any underscore, npos + 1 wraps to 0 and the whole name is tested as the number,
    // so "versao" ends as ("versao", -1).
    const auto p = campo.rfind('_');
    const std::string n = campo.substr(p + 1);
    // Nothing is cut from the name here: "obs_x" comes back whole, with -1. Neither table has a
    // row -1, so such a field is treated as unknown by poeCampo.
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return {campo, -1};
    return {campo.substr(0, p), std::stoi(n)};
}

// Places one field of the text. The table gives the path from no, so the caller must pair them:
// principal() with infCte, deGrupo() with the element of a group.
void poeCampo(NoXml& no, const std::map<int, Campo>& tabela, const std::string& campo, const std::string& valor,
              DocumentoXml& d) {
    const auto [nome, id] = separa(campo);
    auto it = tabela.find(id);
    // Both number and name must agree. "cnpj_95" matches row 95 despite its case and goes to
    // emit/CNPJ, whereas "fone_95" does not and becomes an element fone directly under no. Nothing
    // is dropped, so a misnamed field stays visible to the schema check instead of vanishing.
    if (it == tabela.end() || !core::ascii::equalNoCase(it->second.nome, nome)) {
        // Not a field of this block: its element shows where it stands.
        no.novo(nome).texto(valor);
        return;
    }
    // The Id needs splitting, so it does not go through its path "@Id". The table's address is
    // compared because ids are only meaningful within their own table.
    if (id == 3 && &tabela == &principal()) {
        // Counts the leading letters, which form the prefix; all that follows is the key. A value
        // without letters gives an empty prefix and is taken whole as the key. The cast is needed
        // because isalpha is undefined for negative char values.
        std::size_t i = 0;
        while (i < valor.size() && std::isalpha(static_cast<unsigned char>(valor[i]))) ++i;
        d.prefixoId = valor.substr(0, i);
        d.chave = valor.substr(i);
        // The attribute is rebuilt with "CTe" whatever prefix the text had; the original spelling
        // survives only in prefixoId.
        d.info->atributo("Id", "CTe" + d.chave);
        return;
    }
    // The path is followed from no, and a last segment with "@" sets an attribute instead of an
    // element.
    no.poe(it->second.caminho, valor);
}

// Fills no from one block of the text, first its fields and then its inner groups, calling itself
// for each group. raiz is true only for the call from converteCTe; it selects the field table and
// allows kLugares to be used. The order in which elements are added here is not final, since
// completa sorts them at the end.
void bloco(const BlocoTx2& b, NoXml& no, DocumentoXml& d, bool raiz) {
    for (const auto& [campo, valor] : b.campos) poeCampo(no, raiz ? principal() : deGrupo(), campo, valor, d);
    // Remembers the infCteComp most recently opened in this call, because the compComp blocks that
    // belong to it follow it as siblings instead of being nested in it.
    NoXml* ultimoComplemento = nullptr;
    for (const BlocoTx2& g : b.blocos) {
        // Placed under the block being read, not from infCte: within an emiDocAnt block the result
        // is emiDocAnt/idDocAnt/idDocAntEle. It is tested before the table because it needs the
        // extra idDocAnt level, which the text does not have.
        if (core::ascii::equalNoCase(g.nome, "idDocAntEle")) {
            bloco(g, no.filho("idDocAnt").novo("idDocAntEle"), d, false);
            continue;
        }
        if (core::ascii::equalNoCase(g.nome, "compComp")) {
            // With two infCTeComp blocks, each followed by its compComp blocks, the components go
            // to the first and the second respectively. If none was opened in this call, they go
            // to the infCteComp under infCte, the one that a chCTe_467 or chCTe_1414 field of the
            // main block also uses.
            NoXml& c = ultimoComplemento ? *ultimoComplemento : d.info->filho("infCteComp");
            bloco(g, c.filho("vPresComp").novo("compComp"), d, false);
            continue;
        }
        // Stays null when the block word has no row. The comparison ignores case, so "infq" and
        // "infQ" find the same place.
        const Lugar* lugar = nullptr;
        for (const Lugar& l : kLugares)
            if (core::ascii::equalNoCase(l.grupo, g.nome)) lugar = &l;
        // An unknown or nested group becomes a child of the current node under the name written in
        // the text. A nested group must not use kLugares, whose paths start at infCte: it would be
        // torn out of the group that contains it.
        if (!lugar || !raiz) {
            bloco(g, no.novo(g.nome), d, false);
            continue;
        }
        // novo adds a further element for each block, so two InfNFe blocks give two infNFe in the
        // same infDoc. A veic, moto or valePed block passes through infModal/rodo on its way, so
        // it brings the road modal into being even when no main field does.
        NoXml& novo = ate(*d.info, lugar->pai).novo(lugar->nome);
        // Compared as string_view so that the text is compared and not the pointers. The test is
        // on the element's name, spelled infCteComp, not on the block word infCTeComp.
        if (std::string_view(lugar->nome) == "infCteComp") ultimoComplemento = &novo;
        // From here on the fields are read with the group table: in a veic block, placa_334
        // becomes veic/placa.
        bloco(g, novo, d, false);
    }
}

} // namespace

// Builds the tree in a fixed order: root and infCte, the text's blocks, the fixed CST, the modal,
// and last the shared finishing steps. raiz owns the whole tree, while info and modal only point
// into it; they stay valid when the result is moved, since the nodes themselves do not move.
DocumentoXml converteCTe(const DocumentoTx2& doc) {
    DocumentoXml d;
    d.modelo = Modelo::CTe;
    d.xmlns = kNsCTe;
    d.esquema = "cte-4.00/cte_v4.00.xsd";
    // Set even when the text has no road modal; whether there is one to check is told by d.modal,
    // not by this name.
    d.esquemaModal = "cte-4.00/cteModalRodoviario_v4.00.xsd";
    d.raiz = std::make_unique<NoXml>("CTe");
    // Must be set before bloco runs: the Id and the places of the groups are reached through
    // d.info, not through the node passed along.
    d.info = &d.raiz->novo("infCte");
    bloco(doc.raiz, *d.info, d, true);
    // The simple national regime's group carries its fixed situation.
    if (NoXml* sn = d.info->caminho("imp/ICMS/ICMSSN"); sn && !sn->achaFilho("CST"))
        sn->novo("CST").texto("90");
    // Looked up only after the blocks are read, because rodo exists only if one of its fields or
    // groups was there; otherwise the pointer stays null. It must also come before completa, which
    // orders the modal's children separately.
    d.modal = d.info->caminho("infCTeNorm/infModal/rodo");
    // Comes last because it puts the children in the schema's order: an element added afterwards
    // would stay where it was appended. It also needs d.chave, already taken from the Id field, as
    // the address ends in "chCTe=" and the key is written right after it.
    completa(d, "infCTeSupl", "qrCodCTe", "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=");
    return d;
}

} // namespace ClienteEDoc::testing::autoridade
