#pragma once
// The rules of the bank registry that need no screen: the values a new bank
// starts with, the first remittance number, the keys the ISPB edit takes, the
// order of a new field row of a bar-code type and the modality columns a
// field map may never write.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/variant.h"

namespace Pagar {

// One column of a new bank row and the value it starts with.
struct ValorInicial {
    std::string coluna;
    core::Variant valor;
};

// The columns a new bank row is filled with: the correspondent flag off, the
// slip numbering "B"/"T", every cheque position and sheet setting 0 (the two
// due-date positions stay empty), four-digit years, "BOM PARA " before the due
// date, layout "CNAB 240" and first remittance number 1.
const std::vector<ValorInicial>& ValoresNovoBanco();

// The first remittance number as stored: empty, zero or negative become 1.
int RemessaInicialGravada(const core::Variant& numero);

// Whether the ISPB edit takes the key: digits and backspace only; a digit
// only while the edit holds fewer than 8 characters.
bool TeclaIspbAceita(char tecla, std::size_t tamanhoAtual);

// One field row of a type, as far as its order goes.
struct OrdemCampo {
    int tipo = 0;   // 0 bar code, 1 typed line
    int ordem = 0;
};

// The order of a new field row: the largest order among the bar-code rows
// (TIPO 0) of the type, plus 1; 1 when there are none.
int ProximaOrdemCampo(const std::vector<OrdemCampo>& linhas);

// The modality columns a field map never writes: the row's key, the title it
// belongs to, the paying bank and the form of payment. Names compare exactly.
const std::vector<std::string>& ColunasProtegidasMapa();
bool ColunaProtegidaMapa(std::string_view nome);

// The choices of the year's digits on the cheque: 4 "4 - AAAA", 2 "2 - AA".
struct OpcaoCasasAno {
    int valor;
    const char* texto;
};
const std::vector<OpcaoCasasAno>& OpcoesCasasAno();

// A column a registry row cannot be saved without, and the caption of its
// edit.
struct CampoObrigatorio {
    const char* coluna;
    const char* rotulo;
};
// A bank: its code and its name. A bar-code type: its description.
const std::vector<CampoObrigatorio>& CamposObrigatoriosBanco();
const std::vector<CampoObrigatorio>& CamposObrigatoriosTipoCodBar();
// Whether a value leaves a required column empty: Null, or a text of blanks.
bool CampoVazio(const core::Variant& valor);
// "Campo <caption> precisa ser preenchido."
std::string MensagemCampoObrigatorio(std::string_view rotulo);

// The layouts of the electronic-payment file the bank may use.
const std::vector<std::string>& LeiautesPagamentoEletronico();

} // namespace Pagar
