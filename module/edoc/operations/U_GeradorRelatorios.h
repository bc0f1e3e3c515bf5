#pragma once
// TF_GeradorRelatorios ("Gerador de Relatórios"): a simple report designer of
// this system's own over a report::Report. The page's bands (title, page and
// column headers, detail, summary, page footer) with their heights; the
// printables of a band (label, field from a source's column, system data,
// image, line, box, bar code) added, chosen in a list or by the mouse on the
// band's drawing, moved by dragging them and resized by dragging their
// lower-right corner (on a grid of whole millimetres), by the arrow keys
// (Shift resizes) or by their measures, with font size, bold,
// alignment and format in a property panel; a field list per source; a
// preview over the report's rows; undo of the last change. Closing answers
// whether the report changed.
#include <functional>
#include <string>
#include <vector>

#include "report/model.h"
#include "ui/form.h"
#include "ui/stdctrls.h"

class TF_GeradorRelatorios : public ui::Form {
    VELTA_UI_CLASS("TF_GeradorRelatorios", ui::Form)
public:
    TF_GeradorRelatorios(ui::Component* AOwner, report::Report& relatorio, std::vector<std::string> campos);

    ui::Panel* Panel_Ferramentas = nullptr;
    ui::Button *B_Rotulo = nullptr, *B_Campo = nullptr, *B_Sistema = nullptr, *B_Imagem = nullptr,
               *B_Linha = nullptr, *B_Caixa = nullptr, *B_CodigoBarras = nullptr, *B_Desfazer = nullptr,
               *B_Visualizar = nullptr, *B_Fechar = nullptr;
    ui::ScrollBox* Panel_Esquerda = nullptr;
    ui::ListBox* LB_Bandas = nullptr;
    ui::Edit* E_AlturaBanda = nullptr;
    ui::ListBox* LB_Campos = nullptr;
    ui::Panel* Panel_Itens = nullptr;
    ui::ListBox* LB_Itens = nullptr;
    // The band drawn at kPixelsPorMm: a box per printable, the chosen one
    // sunken, a line at the band's height.
    ui::ScrollBox* ScrollBox_Superficie = nullptr;
    ui::Panel* Panel_Superficie = nullptr;
    static constexpr int kPixelsPorMm = 3;
    ui::ScrollBox* Panel_Propriedades = nullptr;
    ui::Edit *E_Nome = nullptr, *E_Esquerda = nullptr, *E_Topo = nullptr, *E_Largura = nullptr,
             *E_Altura = nullptr, *E_Texto = nullptr, *E_Tamanho = nullptr, *E_Formato = nullptr;
    ui::CheckBox* C_Negrito = nullptr;
    ui::ComboBox* CB_Alinhamento = nullptr;
    ui::Button* B_Aplicar = nullptr;

    // Whether the report changed since the designer opened.
    bool modificado() const { return modificado_; }
    // The band chosen in the list and the printable chosen in the band.
    report::Band* bandaAtual();
    report::Printable* itemAtual();
    // Shows the report (the preview of the designer); tests replace it.
    std::function<void(report::Report&)> visualizar;

private:
    void adiciona(report::Printable::Type tipo);
    void mostraItens();
    void mostraPropriedades();
    void aplicaPropriedades();
    void move(double dx, double dy, bool redimensiona);
    void alteracao(std::function<void()> desfazer);
    void desenhaSuperficie();
    void mouseDown(int botao, int x, int y);
    void mouseMove(ui::ShiftState s, int x, int y);
    void mouseUp(int x, int y);

    report::Report& r_;
    std::vector<report::BandKind> bandas_;
    std::function<void()> desfazer_;
    bool modificado_ = false;
    int contador_ = 0;
    std::vector<ui::Control*> desenho_;
    // The drag under way: the printable, what it measured when the button went
    // down, where the button went down, and whether the corner is dragged.
    report::Printable* arrastado_ = nullptr;
    report::Rect inicio_;
    int xInicio_ = 0, yInicio_ = 0;
    bool redimensionando_ = false;
};
