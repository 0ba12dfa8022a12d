#include "txa_ui.h"

void txa_ui::on_extract_clicked()
{
}

void txa_ui::on_insert_clicked()
{
}

bool txa_ui::txaEdit(bool insert)
{
    Q_UNUSED(insert);
    return false;
}
