#include <QTest>
class TestDefinitionFile : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestDefinitionFile)
#include "tst_definition_file.moc"
