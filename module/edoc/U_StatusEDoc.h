#pragma once
// Unit U_StatusEDoc: what the electronic-document screen makes of the
// gateway's service status, mode and certificate replies, as plain functions
// over the texts. The screen (and the CT-e, MDF-e and NFS-e pages) applies
// the answers to its labels, mode selector and panels.
//
// A status reply carries, in this order, "AMBIENTE=" and the environment,
// "MODOATUAL=" and the current mode word, "SCAN=" and the contingency
// service's state, "NORMAL=" and the normal service's state, then a section
// that begins "[Estatística]". Line breaks, "|" and ";" may stand between
// and inside the values; four characters (the state's code and its
// separator) follow "SCAN=" and "NORMAL=" before the state's text.
#include <optional>
#include <string>
#include <string_view>

#include "edoc/gateway/U_ClienteManagerEDoc.h"

namespace StatusEDoc {

// What a status reader sets on the screen.
struct LeituraStatus {
    std::string ambiente;              // caption of lblAmbiente
    std::string modo;                  // the mode word read
    int selecao = 0;                   // the entry of the mode selector (kept when the word is unknown)
    bool motivoVisivel = false;        // GroupBoxMotivoContingencia
    std::optional<std::string> scan;   // caption of lblScan; none: the label is left alone
    std::string sefaz;                 // caption of lblSefaz
};

// NF-e (and the shipping-list and purchase-order pages): entries 0 "Normal",
// 1 "FS-DA", 2 the company's SVC, 3 "EPEC". `selecaoAtual` is the selector's
// entry before the reading.
LeituraStatus validarStatus(std::string_view retorno, int selecaoAtual);
// CT-e and trip pages: 0 "Normal", 1 "FS-DA", 2 "SVC-RS", 3 "SVC-SP".
LeituraStatus validarStatusCTe(std::string_view retorno, int selecaoAtual);
// MDF-e: 0 "Normal", 1 contingency; lblScan is left alone.
LeituraStatus validarStatusMDFe(std::string_view retorno, int selecaoAtual);

// The text a reply that reports an expired certificate puts on the failure
// panel ("Atenção! " and the 43 characters from "CERTIFICADO VENCIDO EM"
// on); none for any other reply.
std::optional<std::string> avisoCertificadoVencido(std::string_view retorno);

// How the failure panel shows a text: longer than 99 characters as it is,
// size 8, regular, left-aligned; shorter after two line breaks, size 12,
// bold, centred.
struct ApresentacaoFalha {
    std::string texto;
    int tamanho = 12;
    bool negrito = true;
    bool centralizado = true;
};
ApresentacaoFalha apresentacaoFalha(const std::string& texto);

// The gateway's mode word of an NF-e emission form's description ("FS-DA"
// -> "FSDA", "SVC-AN" -> "SVCAN", "SVC-RS" -> "SVCRS", anything else as it is).
std::string palavraModoNFe(const std::string& descricao);
// The CT-e mode word: the description without "-", trimmed.
std::string palavraModoCTe(const std::string& descricao);

// The emission form of the selector's entry, by kind of page.
ClienteEDoc::TFormaEmissao formaEmissaoNFe(int indice, const std::string& textoEntrada);
ClienteEDoc::TFormaEmissao formaEmissaoCTe(int indice);
ClienteEDoc::TFormaEmissao formaEmissaoMDFe(int indice);

// The CT-e gateway's configuration ("?getconfig"): "CONTINGENCIA" when it
// holds "MODOOPERACAO=FSDA", "NORMAL" otherwise; in contingency, the
// environment label from the character after "AMBIENTE=" ("2" Homologação,
// else Produção).
struct ModoCTe {
    std::string modo = "NORMAL";
    std::string ambiente;   // only in contingency
};
ModoCTe lerModoCTe(std::string_view configuracao);

// The answer of a mode change as the log shows it: the text after the first
// delimiter, trimmed (the whole text when the delimiter is absent).
std::string textoModo(std::string_view retorno, std::string_view delimitador);

// The certificate warning for the days left and the notice threshold:
// "Faltam D Dia(s) ..." below the threshold, "Vence Hoje" at 0, "expirou"
// below 0; empty from the threshold on.
std::string avisoCertificado(long long dias, long long limite);

// The banner's text for a count of pending EPEC notes.
std::string textoDocumentosPendentes(long long quantidade);

// ---- Point of sale -------------------------------------------------------------------

// The service status as the point-of-sale interface reports it.
struct TStatusNFCe {
    std::string Ambiente;
    std::string SitScan;
    std::string SitSefaz;
    int Modo = 0;
};

// The NFC-e status reply: the mode word ends at "SCAN=" when the reply has
// it, else at "NORMAL="; "Normal" 0, "FSDA" or "FS" 1, "DPEC" 2, "SCAN" 3,
// any other word leaves `modoInicial`. Four characters skipped after "SCAN="
// and "NORMAL=".
TStatusNFCe ValidarStatusNFCe(std::string_view retorno, int modoInicial = 0);
// The NF-e status reply for the points of sale: the word before "SCAN=", 13
// characters skipped; also "SVCAN" and "EPEC" 4, "SVCRS" 5.
TStatusNFCe ValidarStatusNFeParametros(std::string_view retorno, int modoInicial = 0);

} // namespace StatusEDoc
