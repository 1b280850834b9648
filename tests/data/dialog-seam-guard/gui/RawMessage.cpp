// A file that the dialog-seam guard must refuse.
void warnDirectly(QWidget *parent)
{
    QMessageBox::warning(parent, QString(), QString());
}
