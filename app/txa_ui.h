#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class txa_ui;
}

// The main window: three groups of buttons, each button routed by name to its slot.
class txa_ui : public QWidget
{
    Q_OBJECT

public:
    explicit txa_ui(QWidget *parent = nullptr);
    ~txa_ui() override;

private slots:
    void on_extract_clicked();
    void on_insert_clicked();
    void on_desinterlace_clicked();
    void on_interlace_clicked();
    void on_sscf_extract_b_clicked();
    void on_sscf_insert_b_clicked();
    void on_shrink_clicked();
    void on_shrinkSSCF_clicked();
    int getDirSize(QString dir);
    bool txaEdit(bool insert);

private:
    Ui::txa_ui *ui;
};
