#include "txa_ui.h"

#include "common/fit_texts.h"
#include "ui_txa_ui.h"

txa_ui::txa_ui(QWidget *parent) : QWidget(parent), ui(new Ui::txa_ui)
{
    ui->setupUi(this);
    // The form's fixed size suits the font it was drawn with; where the font in use needs more
    // room for a text, the window grows to show it whole.
    growToFitTexts(*this);
}

txa_ui::~txa_ui()
{
    delete ui;
}
