#pragma once
// What a payable title's modality rows need of the payment-modality screen
// beyond the detail protocol: the copy of its slip field grid into the row and
// the edits that take the focus after a refused value.
namespace ui {
class WinControl;
}

class TelaModalidadeTitulo {
public:
    virtual ~TelaModalidadeTitulo() = default;
    virtual void SetaValorCampoBoleto(bool todos) = 0;
    virtual ui::WinControl* EditValorModalidade() = 0;
    virtual ui::WinControl* EditDescricaoModalidade() = 0;
};
