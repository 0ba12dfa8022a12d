#include "txa_ui.h"

void txa_ui::on_sscf_extract_b_clicked()
{
}
