#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class Insert_sscf;
}

// The "SSCF Inserter" dialog: rebuilds the chosen archive from the chosen folder, at its recorded
// size or, with "Resize SSCF to" checked, at the size in the box. Only failures are reported.
class Insert_sscf : public QDialog
{
    Q_OBJECT

public:
    explicit Insert_sscf(QWidget *parent = nullptr);
    ~Insert_sscf() override;

    bool setFolder(QString path);
    // Also presets the size box to the archive's file size, raised to a multiple of 16.
    bool setSscf(QString path);

private slots:
    void on_extend_clicked();
    void on_insert_clicked();
    void on_max_size_valueChanged();

private:
    Ui::Insert_sscf *ui;
    QString folder;
    QString sscfFile;
};
