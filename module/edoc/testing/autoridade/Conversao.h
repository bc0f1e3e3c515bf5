#pragma once
// From a document's TX2 blocks to its layout's XML, as the gateway builds it
// before signing and transmitting: each field name carries the layout's
// element and field id ("dhEmi_B09", "tpEmis_15", "dhEmi_14"), from which the
// element is placed in its group; the block words open the groups and items;
// the children are then put in the order their schema declares.
#include <memory>
#include <string>

#include "edoc/testing/autoridade/NoXml.h"
#include "edoc/testing/autoridade/Tx2Blocos.h"

namespace ClienteEDoc::testing::autoridade {

enum class Modelo { NFe, NFCe, CTe, MDFe };

const char* nomeModelo(Modelo m);   // "NF-e", "NFC-e", "CT-e", "MDF-e"

struct DocumentoXml {
    Modelo modelo = Modelo::NFe;
    std::string chave;         // the digits of the Id after its prefix
    std::string prefixoId;     // as the text had it: "NFe", "NFCE", "CTe", "MDFe"
    std::string xmlns;
    std::unique_ptr<NoXml> raiz;   // NFe, CTe or MDFe
    NoXml* info = nullptr;         // infNFe, infCte, infMDFe
    NoXml* modal = nullptr;        // the modal's element inside infModal (CT-e and MDF-e), when any
    std::string esquema;           // "nfe-4.00/nfe_v4.00.xsd"
    std::string esquemaModal;      // "cte-4.00/cteModalRodoviario_v4.00.xsd"
};

// The three kinds. The model of an NF-e text (55 or 65) is its mod_B06.
DocumentoXml converteNFe(const DocumentoTx2& doc);
DocumentoXml converteCTe(const DocumentoTx2& doc);
DocumentoXml converteMDFe(const DocumentoTx2& doc);

// The document's root kind: "NFe", "CTe" or "MDFe" as the TX2 text opened it.
DocumentoXml converte(const DocumentoTx2& doc);

// The namespaces of the layouts.
inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kNsCTe = "http://www.portalfiscal.inf.br/cte";
inline constexpr const char* kNsMDFe = "http://www.portalfiscal.inf.br/mdfe";

// The digits of a text.
std::string digitosDe(const std::string& s);

// The last steps the CT-e and MDF-e share: the supplement (`grupo`) with its
// QR code text (`elemento`: the address, the key and the environment), the
// empty Signature of the Id, the children in the schema's order (the modal's
// in its own).
void completa(DocumentoXml& d, const std::string& grupo, const std::string& elemento, const std::string& endereco);

} // namespace ClienteEDoc::testing::autoridade
