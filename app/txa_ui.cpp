#include "txa_ui.h"

#include "ui_txa_ui.h"

txa_ui::txa_ui(QWidget *parent) : QWidget(parent), ui(new Ui::txa_ui)
{
    ui->setupUi(this);
}

txa_ui::~txa_ui()
{
    delete ui;
}
