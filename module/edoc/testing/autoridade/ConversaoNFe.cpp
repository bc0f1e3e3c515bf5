// The NF-e and NFC-e (layout 4.00) from their TX2 text. The field ids are the
// layout's own (A03, B09, N15 ...); each is placed in its group, the ICMS,
// PIS, COFINS and IPI fields of an item in the group its tax situation names.
#include "edoc/testing/autoridade/Conversao.h"

#include "core/ascii.h"
#include "edoc/testing/autoridade/Assinatura.h"
#include "edoc/testing/autoridade/Esquemas.h"

#include <array>
#include <cctype>
#include <cstring>

namespace ClienteEDoc::testing::autoridade {

namespace {

// Where a field's group sits: the note, an item, or a repeated group.
enum class Grupo { Nota, Item, Ref, DI, Adi, DetExport, ExportInd, AutXML, Pag, Intermed, Fatura, Duplicata };

// One row of the NF-e table. Unlike a plain lookup by id, entrada may return a row whose name or
// number differs from the field that was asked for, so campo compares the name again before it
// trusts caminho.
struct Campo {
    const char* id;
    const char* nome;
    Grupo grupo;
    // A leading '^' means the parent of the payment element: vTroco belongs to pag, not to one
    // detPag. A leading '@' on the last step names an attribute.
    const char* caminho;   // from the group's element; %ICMS, %PIS, %COFINS, %IPI name the item's tax group
};

// The order of the rows counts when entrada has to search by name, because the first row with the
// right letters and name wins unless a later one shares its parent with the id's own row. The size
// is deduced by to_array, so rows can be added freely. Paths start at the element of the row's
// Grupo, which is infNFe for Nota, det for Item and detPag for Pag.
constexpr std::array kCampos = std::to_array<Campo>({
    {"A02", "versao", Grupo::Nota, "@versao"},
    {"A03", "Id", Grupo::Nota, "@Id"},
    // ide
    {"B02", "cUF", Grupo::Nota, "ide/cUF"},
    {"B03", "cNF", Grupo::Nota, "ide/cNF"},
    {"B04", "natOp", Grupo::Nota, "ide/natOp"},
    {"B05", "indPag", Grupo::Nota, "ide/indPag"},
    {"B06", "mod", Grupo::Nota, "ide/mod"},
    {"B07", "serie", Grupo::Nota, "ide/serie"},
    {"B08", "nNF", Grupo::Nota, "ide/nNF"},
    {"B09", "dhEmi", Grupo::Nota, "ide/dhEmi"},
    {"B10", "dhSaiEnt", Grupo::Nota, "ide/dhSaiEnt"},
    {"B11", "tpNF", Grupo::Nota, "ide/tpNF"},
    {"B11a", "idDest", Grupo::Nota, "ide/idDest"},
    {"B12", "cMunFG", Grupo::Nota, "ide/cMunFG"},
    {"B21", "tpImp", Grupo::Nota, "ide/tpImp"},
    {"B22", "tpEmis", Grupo::Nota, "ide/tpEmis"},
    {"B23", "cDV", Grupo::Nota, "ide/cDV"},
    {"B24", "tpAmb", Grupo::Nota, "ide/tpAmb"},
    {"B25", "finNFe", Grupo::Nota, "ide/finNFe"},
    {"B25a", "indFinal", Grupo::Nota, "ide/indFinal"},
    {"B25b", "indPres", Grupo::Nota, "ide/indPres"},
    {"B25c", "indIntermed", Grupo::Nota, "ide/indIntermed"},
    {"B26", "procEmi", Grupo::Nota, "ide/procEmi"},
    {"B27", "verProc", Grupo::Nota, "ide/verProc"},
    {"B28", "dhCont", Grupo::Nota, "ide/dhCont"},
    {"B29", "xJust", Grupo::Nota, "ide/xJust"},
    // referenced documents
    {"BA02", "refNFe", Grupo::Ref, "refNFe"},
    {"BA04", "cUF", Grupo::Ref, "refNF/cUF"},
    {"BA05", "AAMM", Grupo::Ref, "refNF/AAMM"},
    {"BA06", "CNPJ", Grupo::Ref, "refNF/CNPJ"},
    {"BA07", "mod", Grupo::Ref, "refNF/mod"},
    {"BA08", "serie", Grupo::Ref, "refNF/serie"},
    {"BA09", "nNF", Grupo::Ref, "refNF/nNF"},
    {"BA11", "cUF", Grupo::Ref, "refNFP/cUF"},
    {"BA12", "AAMM", Grupo::Ref, "refNFP/AAMM"},
    {"BA13", "CNPJ", Grupo::Ref, "refNFP/CNPJ"},
    {"BA14", "CPF", Grupo::Ref, "refNFP/CPF"},
    {"BA15", "IE", Grupo::Ref, "refNFP/IE"},
    {"BA16", "mod", Grupo::Ref, "refNFP/mod"},
    {"BA17", "serie", Grupo::Ref, "refNFP/serie"},
    {"BA18", "nNF", Grupo::Ref, "refNFP/nNF"},
    {"BA19", "refCTe", Grupo::Ref, "refCTe"},
    {"BA21", "mod", Grupo::Ref, "refECF/mod"},
    {"BA22", "nECF", Grupo::Ref, "refECF/nECF"},
    {"BA23", "nCOO", Grupo::Ref, "refECF/nCOO"},
    // emitter
    {"C02", "CNPJ", Grupo::Nota, "emit/CNPJ"},
    {"C02a", "CPF", Grupo::Nota, "emit/CPF"},
    {"C03", "xNome", Grupo::Nota, "emit/xNome"},
    {"C04", "xFant", Grupo::Nota, "emit/xFant"},
    {"C06", "xLgr", Grupo::Nota, "emit/enderEmit/xLgr"},
    {"C07", "nro", Grupo::Nota, "emit/enderEmit/nro"},
    {"C08", "xCpl", Grupo::Nota, "emit/enderEmit/xCpl"},
    {"C09", "xBairro", Grupo::Nota, "emit/enderEmit/xBairro"},
    {"C10", "cMun", Grupo::Nota, "emit/enderEmit/cMun"},
    {"C11", "xMun", Grupo::Nota, "emit/enderEmit/xMun"},
    {"C12", "UF", Grupo::Nota, "emit/enderEmit/UF"},
    {"C13", "CEP", Grupo::Nota, "emit/enderEmit/CEP"},
    {"C14", "cPais", Grupo::Nota, "emit/enderEmit/cPais"},
    {"C15", "xPais", Grupo::Nota, "emit/enderEmit/xPais"},
    {"C16", "fone", Grupo::Nota, "emit/enderEmit/fone"},
    {"C17", "IE", Grupo::Nota, "emit/IE"},
    {"C18", "IEST", Grupo::Nota, "emit/IEST"},
    {"C19", "IM", Grupo::Nota, "emit/IM"},
    {"C20", "CNAE", Grupo::Nota, "emit/CNAE"},
    {"C21", "CRT", Grupo::Nota, "emit/CRT"},
    // recipient
    {"E02", "CNPJ", Grupo::Nota, "dest/CNPJ"},
    {"E03", "CPF", Grupo::Nota, "dest/CPF"},
    {"E03a", "idEstrangeiro", Grupo::Nota, "dest/idEstrangeiro"},
    {"E04", "xNome", Grupo::Nota, "dest/xNome"},
    {"E06", "xLgr", Grupo::Nota, "dest/enderDest/xLgr"},
    {"E07", "nro", Grupo::Nota, "dest/enderDest/nro"},
    {"E08", "xCpl", Grupo::Nota, "dest/enderDest/xCpl"},
    {"E09", "xBairro", Grupo::Nota, "dest/enderDest/xBairro"},
    {"E10", "cMun", Grupo::Nota, "dest/enderDest/cMun"},
    {"E11", "xMun", Grupo::Nota, "dest/enderDest/xMun"},
    {"E12", "UF", Grupo::Nota, "dest/enderDest/UF"},
    {"E13", "CEP", Grupo::Nota, "dest/enderDest/CEP"},
    {"E14", "cPais", Grupo::Nota, "dest/enderDest/cPais"},
    {"E15", "xPais", Grupo::Nota, "dest/enderDest/xPais"},
    {"E16", "fone", Grupo::Nota, "dest/enderDest/fone"},
    {"E16a", "indIEDest", Grupo::Nota, "dest/indIEDest"},
    {"E17", "IE", Grupo::Nota, "dest/IE"},
    {"E18", "ISUF", Grupo::Nota, "dest/ISUF"},
    {"E18a", "IM", Grupo::Nota, "dest/IM"},
    {"E19", "email", Grupo::Nota, "dest/email"},
    // withdrawal and delivery
    {"F02", "CNPJ", Grupo::Nota, "retirada/CNPJ"},
    {"F02a", "CPF", Grupo::Nota, "retirada/CPF"},
    {"F02b", "xNome", Grupo::Nota, "retirada/xNome"},
    {"F03", "xLgr", Grupo::Nota, "retirada/xLgr"},
    {"F04", "nro", Grupo::Nota, "retirada/nro"},
    {"F05", "xCpl", Grupo::Nota, "retirada/xCpl"},
    {"F06", "xBairro", Grupo::Nota, "retirada/xBairro"},
    {"F07", "cMun", Grupo::Nota, "retirada/cMun"},
    {"F08", "xMun", Grupo::Nota, "retirada/xMun"},
    {"F09", "UF", Grupo::Nota, "retirada/UF"},
    {"G02", "CNPJ", Grupo::Nota, "entrega/CNPJ"},
    {"G02a", "CPF", Grupo::Nota, "entrega/CPF"},
    {"G02b", "xNome", Grupo::Nota, "entrega/xNome"},
    {"G03", "xLgr", Grupo::Nota, "entrega/xLgr"},
    {"G04", "nro", Grupo::Nota, "entrega/nro"},
    {"G05", "xCpl", Grupo::Nota, "entrega/xCpl"},
    {"G06", "xBairro", Grupo::Nota, "entrega/xBairro"},
    {"G07", "cMun", Grupo::Nota, "entrega/cMun"},
    {"G08", "xMun", Grupo::Nota, "entrega/xMun"},
    {"G09", "UF", Grupo::Nota, "entrega/UF"},
    {"GA02", "CNPJ", Grupo::AutXML, "CNPJ"},
    {"GA03", "CPF", Grupo::AutXML, "CPF"},
    // item
    {"H02", "nItem", Grupo::Item, "@nItem"},
    {"I02", "cProd", Grupo::Item, "prod/cProd"},
    {"I03", "cEAN", Grupo::Item, "prod/cEAN"},
    {"I04", "xProd", Grupo::Item, "prod/xProd"},
    {"I05", "NCM", Grupo::Item, "prod/NCM"},
    {"I05a", "NVE", Grupo::Item, "prod/NVE"},
    {"I05c", "CEST", Grupo::Item, "prod/CEST"},
    {"I05d", "indEscala", Grupo::Item, "prod/indEscala"},
    {"I05e", "CNPJFab", Grupo::Item, "prod/CNPJFab"},
    {"I05f", "cBenef", Grupo::Item, "prod/cBenef"},
    {"I06", "EXTIPI", Grupo::Item, "prod/EXTIPI"},
    {"I08", "CFOP", Grupo::Item, "prod/CFOP"},
    {"I09", "uCom", Grupo::Item, "prod/uCom"},
    {"I10", "qCom", Grupo::Item, "prod/qCom"},
    {"I10a", "vUnCom", Grupo::Item, "prod/vUnCom"},
    {"I11", "vProd", Grupo::Item, "prod/vProd"},
    {"I12", "cEANTrib", Grupo::Item, "prod/cEANTrib"},
    {"I13", "uTrib", Grupo::Item, "prod/uTrib"},
    {"I14", "qTrib", Grupo::Item, "prod/qTrib"},
    {"I14a", "vUnTrib", Grupo::Item, "prod/vUnTrib"},
    {"I15", "vFrete", Grupo::Item, "prod/vFrete"},
    {"I16", "vSeg", Grupo::Item, "prod/vSeg"},
    {"I17", "vDesc", Grupo::Item, "prod/vDesc"},
    {"I17a", "vOutro", Grupo::Item, "prod/vOutro"},
    {"I17b", "indTot", Grupo::Item, "prod/indTot"},
    {"I60", "xPed", Grupo::Item, "prod/xPed"},
    {"I61", "nItemPed", Grupo::Item, "prod/nItemPed"},
    {"I70", "nFCI", Grupo::Item, "prod/nFCI"},
    {"I19", "nDI", Grupo::DI, "nDI"},
    {"I20", "dDI", Grupo::DI, "dDI"},
    {"I21", "xLocDesemb", Grupo::DI, "xLocDesemb"},
    {"I22", "UFDesemb", Grupo::DI, "UFDesemb"},
    {"I23", "dDesemb", Grupo::DI, "dDesemb"},
    {"I23a", "tpViaTransp", Grupo::DI, "tpViaTransp"},
    {"I23b", "vAFRMM", Grupo::DI, "vAFRMM"},
    {"I23c", "tpIntermedio", Grupo::DI, "tpIntermedio"},
    {"I23d", "CNPJ", Grupo::DI, "CNPJ"},
    {"I23e", "UFTerceiro", Grupo::DI, "UFTerceiro"},
    {"I24", "cExportador", Grupo::DI, "cExportador"},
    {"I26", "nAdicao", Grupo::Adi, "nAdicao"},
    {"I27", "nSeqAdic", Grupo::Adi, "nSeqAdic"},
    {"I28", "cFabricante", Grupo::Adi, "cFabricante"},
    {"I29", "vDescDI", Grupo::Adi, "vDescDI"},
    {"I29a", "nDraw", Grupo::Adi, "nDraw"},
    {"I51", "nDraw", Grupo::DetExport, "nDraw"},
    {"I53", "nRE", Grupo::ExportInd, "nRE"},
    {"I54", "chNFe", Grupo::ExportInd, "chNFe"},
    {"I55", "qExport", Grupo::ExportInd, "qExport"},
    {"L02", "tpArma", Grupo::Item, "prod/arma/tpArma"},
    {"L03", "nSerie", Grupo::Item, "prod/arma/nSerie"},
    {"L04", "nCano", Grupo::Item, "prod/arma/nCano"},
    {"L05", "descr", Grupo::Item, "prod/arma/descr"},
    {"LA02", "cProdANP", Grupo::Item, "prod/comb/cProdANP"},
    {"LA03", "descANP", Grupo::Item, "prod/comb/descANP"},
    {"LA06", "CODIF", Grupo::Item, "prod/comb/CODIF"},
    {"LA07", "qTemp", Grupo::Item, "prod/comb/qTemp"},
    {"LA08", "UFCons", Grupo::Item, "prod/comb/UFCons"},
    {"LB01", "nRECOPI", Grupo::Item, "prod/nRECOPI"},
    {"M02", "vTotTrib", Grupo::Item, "imposto/vTotTrib"},
    // ICMS of the item
    {"N11", "orig", Grupo::Item, "imposto/ICMS/%ICMS/orig"},
    {"N12", "CST", Grupo::Item, "imposto/ICMS/%ICMS/CST"},
    {"N12a", "CSOSN", Grupo::Item, "imposto/ICMS/%ICMS/CSOSN"},
    {"N13", "modBC", Grupo::Item, "imposto/ICMS/%ICMS/modBC"},
    {"N14", "pRedBC", Grupo::Item, "imposto/ICMS/%ICMS/pRedBC"},
    {"N15", "vBC", Grupo::Item, "imposto/ICMS/%ICMS/vBC"},
    {"N16", "pICMS", Grupo::Item, "imposto/ICMS/%ICMS/pICMS"},
    {"N16a", "vICMSOp", Grupo::Item, "imposto/ICMS/%ICMS/vICMSOp"},
    {"N16b", "pDif", Grupo::Item, "imposto/ICMS/%ICMS/pDif"},
    {"N16c", "vICMSDif", Grupo::Item, "imposto/ICMS/%ICMS/vICMSDif"},
    {"N17", "vICMS", Grupo::Item, "imposto/ICMS/%ICMS/vICMS"},
    {"N17a", "vBCFCP", Grupo::Item, "imposto/ICMS/%ICMS/vBCFCP"},
    {"N17b", "pFCP", Grupo::Item, "imposto/ICMS/%ICMS/pFCP"},
    {"N17c", "vFCP", Grupo::Item, "imposto/ICMS/%ICMS/vFCP"},
    {"N18", "modBCST", Grupo::Item, "imposto/ICMS/%ICMS/modBCST"},
    {"N19", "pMVAST", Grupo::Item, "imposto/ICMS/%ICMS/pMVAST"},
    {"N20", "pRedBCST", Grupo::Item, "imposto/ICMS/%ICMS/pRedBCST"},
    {"N21", "vBCST", Grupo::Item, "imposto/ICMS/%ICMS/vBCST"},
    {"N22", "pICMSST", Grupo::Item, "imposto/ICMS/%ICMS/pICMSST"},
    {"N23", "vICMSST", Grupo::Item, "imposto/ICMS/%ICMS/vICMSST"},
    {"N23a", "vBCFCPST", Grupo::Item, "imposto/ICMS/%ICMS/vBCFCPST"},
    {"N23b", "pFCPST", Grupo::Item, "imposto/ICMS/%ICMS/pFCPST"},
    {"N23d", "vFCPST", Grupo::Item, "imposto/ICMS/%ICMS/vFCPST"},
    {"N24", "UFST", Grupo::Item, "imposto/ICMS/%ICMS/UFST"},
    {"N25", "pBCOp", Grupo::Item, "imposto/ICMS/%ICMS/pBCOp"},
    {"N26", "vBCSTRet", Grupo::Item, "imposto/ICMS/%ICMS/vBCSTRet"},
    {"N26a", "pST", Grupo::Item, "imposto/ICMS/%ICMS/pST"},
    {"N26b", "vICMSSubstituto", Grupo::Item, "imposto/ICMS/%ICMS/vICMSSubstituto"},
    {"N27", "vICMSSTRet", Grupo::Item, "imposto/ICMS/%ICMS/vICMSSTRet"},
    {"N27a", "vBCFCPSTRet", Grupo::Item, "imposto/ICMS/%ICMS/vBCFCPSTRet"},
    {"N27b", "pFCPSTRet", Grupo::Item, "imposto/ICMS/%ICMS/pFCPSTRet"},
    {"N27d", "vFCPSTRet", Grupo::Item, "imposto/ICMS/%ICMS/vFCPSTRet"},
    {"N28", "motDesICMS", Grupo::Item, "imposto/ICMS/%ICMS/motDesICMS"},
    {"N28a", "vICMSDeson", Grupo::Item, "imposto/ICMS/%ICMS/vICMSDeson"},
    {"N29", "pCredSN", Grupo::Item, "imposto/ICMS/%ICMS/pCredSN"},
    {"N30", "vCredICMSSN", Grupo::Item, "imposto/ICMS/%ICMS/vCredICMSSN"},
    {"N31", "vBCSTDest", Grupo::Item, "imposto/ICMS/%ICMS/vBCSTDest"},
    {"N32", "vICMSSTDest", Grupo::Item, "imposto/ICMS/%ICMS/vICMSSTDest"},
    {"NA03", "vBCUFDest", Grupo::Item, "imposto/ICMSUFDest/vBCUFDest"},
    {"NA04", "vBCFCPUFDest", Grupo::Item, "imposto/ICMSUFDest/vBCFCPUFDest"},
    {"NA05", "pFCPUFDest", Grupo::Item, "imposto/ICMSUFDest/pFCPUFDest"},
    {"NA07", "pICMSUFDest", Grupo::Item, "imposto/ICMSUFDest/pICMSUFDest"},
    {"NA09", "pICMSInter", Grupo::Item, "imposto/ICMSUFDest/pICMSInter"},
    {"NA11", "pICMSInterPart", Grupo::Item, "imposto/ICMSUFDest/pICMSInterPart"},
    {"NA13", "vFCPUFDest", Grupo::Item, "imposto/ICMSUFDest/vFCPUFDest"},
    {"NA15", "vICMSUFDest", Grupo::Item, "imposto/ICMSUFDest/vICMSUFDest"},
    {"NA17", "vICMSUFRemet", Grupo::Item, "imposto/ICMSUFDest/vICMSUFRemet"},
    // IPI, II, PIS, COFINS
    {"O03", "CNPJProd", Grupo::Item, "imposto/IPI/CNPJProd"},
    {"O04", "cSelo", Grupo::Item, "imposto/IPI/cSelo"},
    {"O05", "qSelo", Grupo::Item, "imposto/IPI/qSelo"},
    {"O06", "cEnq", Grupo::Item, "imposto/IPI/cEnq"},
    {"O09", "CST", Grupo::Item, "imposto/IPI/%IPI/CST"},
    {"O10", "vBC", Grupo::Item, "imposto/IPI/%IPI/vBC"},
    {"O11", "qUnid", Grupo::Item, "imposto/IPI/%IPI/qUnid"},
    {"O12", "vUnid", Grupo::Item, "imposto/IPI/%IPI/vUnid"},
    {"O13", "pIPI", Grupo::Item, "imposto/IPI/%IPI/pIPI"},
    {"O14", "vIPI", Grupo::Item, "imposto/IPI/%IPI/vIPI"},
    {"P02", "vBC", Grupo::Item, "imposto/II/vBC"},
    {"P03", "vDespAdu", Grupo::Item, "imposto/II/vDespAdu"},
    {"P04", "vII", Grupo::Item, "imposto/II/vII"},
    {"P05", "vIOF", Grupo::Item, "imposto/II/vIOF"},
    {"Q06", "CST", Grupo::Item, "imposto/PIS/%PIS/CST"},
    {"Q07", "vBC", Grupo::Item, "imposto/PIS/%PIS/vBC"},
    {"Q08", "pPIS", Grupo::Item, "imposto/PIS/%PIS/pPIS"},
    {"Q09", "vPIS", Grupo::Item, "imposto/PIS/%PIS/vPIS"},
    {"Q10", "qBCProd", Grupo::Item, "imposto/PIS/%PIS/qBCProd"},
    {"Q11", "vAliqProd", Grupo::Item, "imposto/PIS/%PIS/vAliqProd"},
    {"S06", "CST", Grupo::Item, "imposto/COFINS/%COFINS/CST"},
    {"S07", "vBC", Grupo::Item, "imposto/COFINS/%COFINS/vBC"},
    {"S08", "pCOFINS", Grupo::Item, "imposto/COFINS/%COFINS/pCOFINS"},
    {"S09", "qBCProd", Grupo::Item, "imposto/COFINS/%COFINS/qBCProd"},
    {"S10", "vAliqProd", Grupo::Item, "imposto/COFINS/%COFINS/vAliqProd"},
    {"S11", "vCOFINS", Grupo::Item, "imposto/COFINS/%COFINS/vCOFINS"},
    {"V01", "infAdProd", Grupo::Item, "infAdProd"},
    // totals
    {"W03", "vBC", Grupo::Nota, "total/ICMSTot/vBC"},
    {"W04", "vICMS", Grupo::Nota, "total/ICMSTot/vICMS"},
    {"W04a", "vICMSDeson", Grupo::Nota, "total/ICMSTot/vICMSDeson"},
    {"W04c", "vFCPUFDest", Grupo::Nota, "total/ICMSTot/vFCPUFDest"},
    {"W04e", "vICMSUFDest", Grupo::Nota, "total/ICMSTot/vICMSUFDest"},
    {"W04g", "vICMSUFRemet", Grupo::Nota, "total/ICMSTot/vICMSUFRemet"},
    {"W04h", "vFCP", Grupo::Nota, "total/ICMSTot/vFCP"},
    {"W05", "vBCST", Grupo::Nota, "total/ICMSTot/vBCST"},
    {"W06", "vST", Grupo::Nota, "total/ICMSTot/vST"},
    {"W06a", "vFCPST", Grupo::Nota, "total/ICMSTot/vFCPST"},
    {"W06b", "vFCPSTRet", Grupo::Nota, "total/ICMSTot/vFCPSTRet"},
    {"W07", "vProd", Grupo::Nota, "total/ICMSTot/vProd"},
    {"W08", "vFrete", Grupo::Nota, "total/ICMSTot/vFrete"},
    {"W09", "vSeg", Grupo::Nota, "total/ICMSTot/vSeg"},
    {"W10", "vDesc", Grupo::Nota, "total/ICMSTot/vDesc"},
    {"W11", "vII", Grupo::Nota, "total/ICMSTot/vII"},
    {"W12", "vIPI", Grupo::Nota, "total/ICMSTot/vIPI"},
    {"W12a", "vIPIDevol", Grupo::Nota, "total/ICMSTot/vIPIDevol"},
    {"W13", "vPIS", Grupo::Nota, "total/ICMSTot/vPIS"},
    {"W14", "vCOFINS", Grupo::Nota, "total/ICMSTot/vCOFINS"},
    {"W15", "vOutro", Grupo::Nota, "total/ICMSTot/vOutro"},
    {"W16", "vNF", Grupo::Nota, "total/ICMSTot/vNF"},
    {"W16a", "vTotTrib", Grupo::Nota, "total/ICMSTot/vTotTrib"},
    // transport
    {"X02", "modFrete", Grupo::Nota, "transp/modFrete"},
    {"X04", "CNPJ", Grupo::Nota, "transp/transporta/CNPJ"},
    {"X05", "CPF", Grupo::Nota, "transp/transporta/CPF"},
    {"X06", "xNome", Grupo::Nota, "transp/transporta/xNome"},
    {"X07", "IE", Grupo::Nota, "transp/transporta/IE"},
    {"X08", "xEnder", Grupo::Nota, "transp/transporta/xEnder"},
    {"X09", "xMun", Grupo::Nota, "transp/transporta/xMun"},
    {"X10", "UF", Grupo::Nota, "transp/transporta/UF"},
    {"X19", "placa", Grupo::Nota, "transp/veicTransp/placa"},
    {"X20", "UF", Grupo::Nota, "transp/veicTransp/UF"},
    {"X21", "RNTC", Grupo::Nota, "transp/veicTransp/RNTC"},
    {"X27", "qVol", Grupo::Nota, "transp/vol/qVol"},
    {"X28", "esp", Grupo::Nota, "transp/vol/esp"},
    {"X29", "marca", Grupo::Nota, "transp/vol/marca"},
    {"X30", "nVol", Grupo::Nota, "transp/vol/nVol"},
    {"X31", "pesoL", Grupo::Nota, "transp/vol/pesoL"},
    {"X32", "pesoB", Grupo::Nota, "transp/vol/pesoB"},
    // billing and payment
    {"Y03", "nFat", Grupo::Fatura, "nFat"},
    {"Y04", "vOrig", Grupo::Fatura, "vOrig"},
    {"Y05", "vDesc", Grupo::Fatura, "vDesc"},
    {"Y06", "vLiq", Grupo::Fatura, "vLiq"},
    {"Y08", "nDup", Grupo::Duplicata, "nDup"},
    {"Y09", "dVenc", Grupo::Duplicata, "dVenc"},
    {"Y10", "vDup", Grupo::Duplicata, "vDup"},
    {"YA01b", "indPag", Grupo::Pag, "indPag"},
    {"YA02", "tPag", Grupo::Pag, "tPag"},
    {"YA02a", "xPag", Grupo::Pag, "xPag"},
    {"YA03", "vPag", Grupo::Pag, "vPag"},
    {"YA04a", "tpIntegra", Grupo::Pag, "card/tpIntegra"},
    {"YA05", "CNPJ", Grupo::Pag, "card/CNPJ"},
    {"YA06", "tBand", Grupo::Pag, "card/tBand"},
    {"YA07", "cAut", Grupo::Pag, "card/cAut"},
    {"YA09", "vTroco", Grupo::Pag, "^vTroco"},
    {"YB02", "CNPJ", Grupo::Intermed, "CNPJ"},
    {"YB03", "idCadIntTran", Grupo::Intermed, "idCadIntTran"},
    // additional information, export, technical responsible
    {"Z02", "infAdFisco", Grupo::Nota, "infAdic/infAdFisco"},
    {"Z03", "infCpl", Grupo::Nota, "infAdic/infCpl"},
    {"Z05", "xCampo", Grupo::Nota, "infAdic/obsCont/@xCampo"},
    {"Z06", "xTexto", Grupo::Nota, "infAdic/obsCont/xTexto"},
    {"ZA02", "UFSaidaPais", Grupo::Nota, "exporta/UFSaidaPais"},
    {"ZA03", "xLocExporta", Grupo::Nota, "exporta/xLocExporta"},
    {"ZA04", "xLocDespacho", Grupo::Nota, "exporta/xLocDespacho"},
    {"ZB02", "xNEmp", Grupo::Nota, "compra/xNEmp"},
    {"ZB03", "xPed", Grupo::Nota, "compra/xPed"},
    {"ZB04", "xCont", Grupo::Nota, "compra/xCont"},
    {"ZD02", "CNPJ", Grupo::Nota, "infRespTec/CNPJ"},
    {"ZD04", "xContato", Grupo::Nota, "infRespTec/xContato"},
    {"ZD05", "email", Grupo::Nota, "infRespTec/email"},
    {"ZD06", "fone", Grupo::Nota, "infRespTec/fone"},
    {"ZD08", "idCSRT", Grupo::Nota, "infRespTec/idCSRT"},
    {"ZD09", "hashCSRT", Grupo::Nota, "infRespTec/hashCSRT"},
});

// The leading letters of an id, in upper case, which name its section of the layout: "N12a" gives
// "N" and "YA04a" gives "YA". It stops at the first character that is not a letter, so the
// trailing "a" does not count, and an id that starts with a digit gives an empty string.
std::string letras(std::string_view id) {
    std::string r;
    for (char c : id) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        r += core::ascii::upper(c);
    }
    return r;
}

// The path without its last step: "dest/enderDest/xLgr" gives "dest/enderDest". A path of one
// step, such as "@versao" or "nDup", has no parent and gives an empty string.
std::string pai(std::string_view caminho) {
    const auto p = caminho.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(caminho.substr(0, p));
}

// The entry of a field name: by its id, else by its element among the ids of
// the same letters (the layout's ids of a builder may differ in number).
const Campo* entrada(const std::string& nome, const std::string& id) {
    // The row with this id, whatever its name. It is kept even when the name does not agree, both
    // as a hint for the search by name and as the last resort.
    const Campo* porId = nullptr;
    for (const Campo& c : kCampos)
        if (core::ascii::equalNoCase(c.id, id)) porId = &c;
    // Id and name agree, which is the normal case and needs no search by name.
    if (porId && core::ascii::equalNoCase(porId->nome, nome)) return porId;
    const std::string grupo = letras(id);
    // The first row of the same letters with this name is taken, then replaced by one that shares
    // its parent with the id's row. For "UF_X19" the id is that of placa in transp/veicTransp; the
    // search meets X10 in transp/transporta first, but X20 has the parent of X19 and wins. For
    // "vCOFINS_S09" the only vCOFINS among the S ids is S11, so that row is used.
    const Campo* porNome = nullptr;
    for (const Campo& c : kCampos) {
        if (letras(c.id) != grupo || !core::ascii::equalNoCase(c.nome, nome)) continue;
        if (!porNome || (porId && pai(c.caminho) == pai(porId->caminho))) porNome = &c;
    }
    // When the name is unknown in that section, the id's row is returned despite its other name,
    // and campo uses only its parent. When the id is unknown too, the result is null.
    return porNome ? porNome : porId;
}

// The names of the tax groups chosen for one item, which resolve puts in place of the % markers.
// They are worked out once per item and passed down to the blocks inside it.
struct Tributos {
    std::string icms, pis, cofins, ipi;
};

// Chooses the ICMS element from the item's tax situation. CSOSN is looked at first and, when
// present, decides alone, so CST_N12 matters only if CSOSN is empty.
std::string grupoIcms(const BlocoTx2& item) {
    const std::string csosn = item.campo("CSOSN_N12a");
    // Several codes share one element: 102, 103, 300 and 400 all go into ICMSSN102, and 202 and
    // 203 into ICMSSN202. A code that is not listed falls to ICMSSN900.
    if (!csosn.empty()) {
        if (csosn == "101") return "ICMSSN101";
        if (csosn == "102" || csosn == "103" || csosn == "300" || csosn == "400") return "ICMSSN102";
        if (csosn == "201") return "ICMSSN201";
        if (csosn == "202" || csosn == "203") return "ICMSSN202";
        if (csosn == "500") return "ICMSSN500";
        return "ICMSSN900";
    }
    const std::string cst = item.campo("CST_N12");
    // The special groups have to be tested before the general ones, since they share their codes
    // and differ only by a field that is present. CST 10 with pBCOp gives ICMSPart, and without it
    // ICMS10.
    if ((cst == "10" || cst == "90") && item.tem("pBCOp_N25")) return "ICMSPart";
    // CST 41 with vBCSTDest gives ICMSST; if the test for ICMS40 came first, that item would never
    // get here.
    if ((cst == "41" || cst == "60") && item.tem("vBCSTDest_N31")) return "ICMSST";
    // 41 and 50 have no element of their own and share the one of 40, which itself is reached by
    // the last line.
    if (cst == "41" || cst == "50") return "ICMS40";
    // An item without any situation still needs a name for the marker, so its ICMS fields are
    // collected in ICMS00.
    if (cst.empty()) return "ICMS00";
    // The rest take the code as it stands: "20" gives ICMS20. An unknown code gives an element of
    // that name too, so it remains visible in the result.
    return "ICMS" + cst;
}

// PIS and COFINS are divided alike, so one function serves both, with the tax's name as the
// prefix: "01" with "PIS" gives PISAliq, and "06" with "COFINS" gives COFINSNT. Any other code,
// and an empty one, gives the Outr group.
std::string grupoPisCofins(const std::string& cst, const std::string& tributo) {
    if (cst == "01" || cst == "02") return tributo + "Aliq";
    if (cst == "03") return tributo + "Qtde";
    if (cst == "04" || cst == "05" || cst == "06" || cst == "07" || cst == "08" || cst == "09") return tributo + "NT";
    return tributo + "Outr";
}

// Reads the situation codes straight from the item's block, before any of its fields is placed.
// This is needed because orig_N11 may come before CST_N12, yet its path already contains the
// group's name.
Tributos tributosDe(const BlocoTx2& item) {
    Tributos t;
    t.icms = grupoIcms(item);
    t.pis = grupoPisCofins(item.campo("CST_Q06"), "PIS");
    t.cofins = grupoPisCofins(item.campo("CST_S06"), "COFINS");
    const std::string ipi = item.campo("CST_O09");
    // The comparisons together form the condition of the choice. An empty or unlisted code gives
    // IPINT, but this alone creates no element: the name is used only when a field with %IPI in
    // its path is placed.
    t.ipi = ipi == "00" || ipi == "49" || ipi == "50" || ipi == "99" ? "IPITrib" : "IPINT";
    return t;
}

// Swaps each marker found in the path for the item's group. With CST 20, "imposto/ICMS/%ICMS/vBC"
// becomes "imposto/ICMS/ICMS20/vBC". The plain "ICMS" step before it is left alone, because the
// search includes the percent sign. A path without markers comes back unchanged.
std::string resolve(std::string caminho, const Tributos& t) {
    const std::pair<const char*, const std::string*> marcas[] = {
        {"%ICMS", &t.icms}, {"%PIS", &t.pis}, {"%COFINS", &t.cofins}, {"%IPI", &t.ipi}};
    for (const auto& [marca, valor] : marcas)
        if (const auto p = caminho.find(marca); p != std::string::npos) caminho.replace(p, std::strlen(marca), *valor);
    return caminho;
}

// Walks the TX2 blocks and fills the tree below d_.info, which must be set beforehand. While
// placing fields it also stores prefixoId and chave in the document, so whatever depends on the
// key has to wait until bloco has returned.
class Montador {
public:
    explicit Montador(DocumentoXml& d) : d_(d) {}

    // Places the block's own fields in no, then sends each child block to the element its name
    // calls for. The g argument tells which rows have paths relative to no, and t holds the tax
    // groups of the item around it.
    void bloco(const BlocoTx2& b, NoXml& no, Grupo g, const Tributos& t) {
        for (const auto& [nome, valor] : b.campos) campo(no, g, nome, valor, t);
        for (const BlocoTx2& filho : b.blocos) {
            // Names are compared in upper case, so their spelling in the TX2 text does not matter.
            const std::string n = core::ascii::upper(filho.nome);
            if (n == "ITEM") {
                // Each item becomes a new det directly below infNFe, wherever its block was
                // nested, with tax groups of its own so that nothing carries over from the item
                // before.
                bloco(filho, d_.info->novo("det"), Grupo::Item, tributosDe(filho));
            } else if (n == "NREF") {
                bloco(filho, d_.info->filho("ide").novo("NFref"), Grupo::Ref, t);
            } else if (n == "AUTXML") {
                bloco(filho, d_.info->novo("autXML"), Grupo::AutXML, t);
            } else if (n == "YA") {
                // All payments share one pag, while each YA block gets its own detPag in it.
                NoXml& pag = d_.info->filho("pag");
                bloco(filho, pag.novo("detPag"), Grupo::Pag, t);
            } else if (n == "YB") {
                bloco(filho, d_.info->filho("infIntermed"), Grupo::Intermed, t);
            } else if (n == "COBRANCA") {
                NoXml& cobr = d_.info->filho("cobr");
                // Invoice and installments arrive in blocks of the same name. Any one of the three
                // installment fields makes the block a new dup; otherwise it fills the fat
                // element. A block with only nFat_Y03 and vLiq_Y06 therefore goes to fat.
                const bool dup = filho.tem("nDup_Y08") || filho.tem("dVenc_Y09") || filho.tem("vDup_Y10");
                bloco(filho, dup ? cobr.novo("dup") : cobr.filho("fat"), dup ? Grupo::Duplicata : Grupo::Fatura, t);
            } else if (n == "DI" && g == Grupo::Item) {
                // Accepted only inside an item, where no is the det element, so the import
                // declaration ends up in det/prod/DI. Elsewhere the same name is handled as an
                // unknown group by the last branch.
                bloco(filho, no.filho("prod").novo("DI"), Grupo::DI, t);
            } else if (n == "ADI" && g == Grupo::DI) {
                // Here no is the DI element made one level up, so each adi stays with its own
                // declaration.
                bloco(filho, no.novo("adi"), Grupo::Adi, t);
            } else if (n == "DETEXPORT" && g == Grupo::Item) {
                bloco(filho, no.filho("prod").novo("detExport"), Grupo::DetExport, t);
            } else if (n == "EXPORTIND" && g == Grupo::DetExport) {
                bloco(filho, no.filho("exportInd"), Grupo::ExportInd, t);
            } else {
                // A group the layout does not have here: its element shows where it stands.
                bloco(filho, no.novo(filho.nome), g, t);
            }
        }
    }

private:
    // Places one field: splits its name, finds the row, works out the path, chooses the element it
    // starts from and writes the value. The key field is handled apart, since it sets the
    // document's state as well.
    void campo(NoXml& no, Grupo g, const std::string& nomeCampo, const std::string& valor, const Tributos& t) {
        const auto sublinha = nomeCampo.find('_');
        const std::string nome = nomeCampo.substr(0, sublinha);
        // With no underscore in the name, sublinha + 1 wraps to 0 and the id becomes the whole
        // text, the same as the name.
        const std::string id = nomeCampo.substr(sublinha + 1);
        const Campo* c = entrada(nome, id);
        if (!c) {
            // Neither id nor name is known, so the field is written under its own name in the
            // current element and remains visible in the result.
            no.novo(nome).texto(valor);
            return;
        }
        // Resolved before the name is compared, so that the parent taken below already has the
        // real tax group in it.
        std::string caminho = resolve(c->caminho, t);
        if (!core::ascii::equalNoCase(c->nome, nome)) {
            // An id the layout has for another element: the element as written, in that group.
            const std::string p = pai(caminho);
            // Only the last step changes: an unknown name "abc" with the id N12, in an item with
            // CST 20, goes to imposto/ICMS/ICMS20/abc. Where the row's path has a single step, the
            // name stands alone.
            caminho = p.empty() ? nome : p + "/" + nome;
        }
        if (core::ascii::equalNoCase(c->id, "A03") && core::ascii::equalNoCase(c->nome, nome)) {
            // The value is split after its leading letters, as in "NFe35...", which gives "NFe"
            // and a key starting with "35". The key stays empty if the value holds nothing but
            // letters.
            std::size_t i = 0;
            while (i < valor.size() && std::isalpha(static_cast<unsigned char>(valor[i]))) ++i;
            d_.prefixoId = valor.substr(0, i);
            d_.chave = valor.substr(i);
            // Written with the fixed prefix, whatever was sent, so that it matches the "NFe" plus
            // key that converteNFe hands to poeAssinatura. The return that follows keeps the raw
            // value from being written over it through the path "@Id".
            d_.info->atributo("Id", "NFe" + d_.chave);
            return;
        }
        NoXml* alvo = &no;
        // A field of the note that turns up inside another group goes back to infNFe: vNF_W16 in
        // an item's block still lands in total/ICMSTot. When g is Nota itself the field stays in
        // no, which matters for an unknown group below the note, whose fields are to show inside
        // it.
        if (c->grupo != g && c->grupo == Grupo::Nota) alvo = d_.info;
        // The '^' is only a sign for this function and must be cut off before the path is used.
        // Inside a payment block the target moves from detPag up to pag; in any other group the
        // field stays where it is.
        if (caminho.rfind("^", 0) == 0) {
            if (g == Grupo::Pag) alvo = &d_.info->filho("pag");
            caminho = caminho.substr(1);
        }
        alvo->poe(caminho, valor);
    }

    // A reference, so the document must outlive the builder; converteNFe uses the builder as a
    // temporary within a single statement.
    DocumentoXml& d_;
};

// The consultation addresses of the NFC-e (the demo's: the homologation portal of São Paulo).
constexpr const char* kUrlQrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
constexpr const char* kUrlChave = "www.homologacao.nfce.fazenda.sp.gov.br/consulta";

// Adds infNFeSupl with the QR code text and the consultation address. It reads the key, the
// environment, the emission type and the total from the finished tree, so it can run only after
// the blocks are placed.
void suplementoNFCe(DocumentoXml& d) {
    // An absent or empty tpAmb counts as "2", the same default that completa uses.
    const std::string tpAmb = d.info->valor("ide/tpAmb").empty() ? "2" : d.info->valor("ide/tpAmb");
    // The parts are joined by bars in a fixed order: the key K with tpAmb 2 gives "K|3|2".
    std::string p = d.chave + "|3|" + tpAmb;
    if (d.info->valor("ide/tpEmis") == "9") {
        const std::string dhEmi = d.info->valor("ide/dhEmi");
        // Characters 8 and 9 of the date are the day: "2024-05-17T10:00:00-03:00" gives "17". A
        // text shorter than ten characters has no full date, so "01" stands in for it and substr
        // is never called past the end.
        const std::string dia = dhEmi.size() >= 10 ? dhEmi.substr(8, 2) : "01";
        // The right side is computed in full before anything is appended, so the hash covers only
        // the first three parts. With day 17 and a total of 100.00, "K|3|2" becomes
        // "K|3|2|17|100.00|||" followed by the hash of "K|3|2". Splitting this into several
        // appends would change what is hashed.
        p += "|" + dia + "|" + d.info->valor("total/ICMSTot/vNF") + "|||" + sha1Base64(p);
    }
    // Hung from the root beside infNFe, not inside it.
    NoXml& s = d.raiz->novo("infNFeSupl");
    s.novo("qrCode").texto(std::string(kUrlQrCode) + "?p=" + p);
    s.novo("urlChave").texto(kUrlChave);
}

} // namespace

// Keeps the digits 0 to 9 in their order and drops the rest: "12.345/67" gives "1234567". An empty
// text, or one without digits, gives an empty string.
std::string digitosDe(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// The returned pointers are to string literals, so callers must not free them and may keep them.
const char* nomeModelo(Modelo m) {
    switch (m) {
        case Modelo::NFe: return "NF-e";
        case Modelo::NFCe: return "NFC-e";
        case Modelo::CTe: return "CT-e";
        case Modelo::MDFe: return "MDF-e";
    }
    // Reached only by a value outside the four cases. With no default in the switch, a compiler
    // that warns about unhandled enumerators can point here when a model is added.
    return "";
}

// Converts both models, since they share one layout and differ here only in the supplement. The
// steps depend on each other: the blocks set the key and ide/mod, the model decides on the
// supplement, and the ordering comes last so that it covers every element added before it.
DocumentoXml converteNFe(const DocumentoTx2& doc) {
    DocumentoXml d;
    d.xmlns = kNsNFe;
    d.esquema = "nfe-4.00/nfe_v4.00.xsd";
    d.raiz = std::make_unique<NoXml>("NFe");
    d.info = &d.raiz->novo("infNFe");
    // The note's own rows have no % marker, so empty tax groups are enough at this level; each
    // item works out its own.
    Montador(d).bloco(doc.raiz, *d.info, Grupo::Nota, Tributos{});
    // Read back from the tree, so the model is known only now. Anything but "65", including a
    // missing mod, counts as an NF-e.
    d.modelo = d.info->valor("ide/mod") == "65" ? Modelo::NFCe : Modelo::NFe;
    if (d.modelo == Modelo::NFCe) suplementoNFCe(d);
    // The second argument repeats the value of infNFe's Id attribute, so both must be built from
    // the same prefix and key.
    poeAssinatura(*d.raiz, "NFe" + d.chave);
    // Fields were placed in the order of the TX2 text, with the supplement and the signature at
    // the end; this puts them in the sequence the schema asks for.
    ordenaPeloEsquema(*d.raiz, d.esquema, "NFe");
    return d;
}

// The closing steps for documents whose supplement is a single element with a consultation
// address; converteMDFe calls it. The caller must have set raiz, info, chave and esquema, and also
// esquemaModal when modal is not null.
void completa(DocumentoXml& d, const std::string& grupo, const std::string& elemento, const std::string& endereco) {
    const std::string tpAmb = d.info->valor("ide/tpAmb").empty() ? "2" : d.info->valor("ide/tpAmb");
    // The address is passed with its key parameter open at the end, so the key follows at once:
    // "...chMDFe=" + key + "&tpAmb=2".
    d.raiz->novo(grupo).novo(elemento).texto(endereco + d.chave + "&tpAmb=" + tpAmb);
    const std::string raiz = d.raiz->nome();
    // The root's name doubles as the prefix of the Id, so "MDFe" plus the key gives the same text
    // that the builder wrote as the attribute.
    poeAssinatura(*d.raiz, raiz + d.chave);
    ordenaPeloEsquema(*d.raiz, d.esquema, raiz);
    // The modal's content has a schema of its own with "rodo" as its root, so it is ordered in a
    // separate pass. A document without road data has a null modal and skips this.
    if (d.modal) ordenaPeloEsquema(*d.modal, d.esquemaModal, "rodo");
}

// Chooses the converter by the name of the root block, compared exactly as written. Every name
// other than CTe and MDFe goes to converteNFe, which then tells NF-e from NFC-e by ide/mod.
DocumentoXml converte(const DocumentoTx2& doc) {
    if (doc.raiz.nome == "CTe") return converteCTe(doc);
    if (doc.raiz.nome == "MDFe") return converteMDFe(doc);
    return converteNFe(doc);
}

} // namespace ClienteEDoc::testing::autoridade
