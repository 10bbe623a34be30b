// The grid model over a live query: its shape, its texts and its consistency while the dataset
// inserts, removes and re-reads rows under it.

#include "platform/dataset/Abort.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/FieldText.h"
#include "tests/widgets/WidgetEnv.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QDate>
#include <QTest>

// QTest keeps the cells of its data tables as QVariants, so addColumn<Field>() and QFETCH(Field,
// ...) below need Field known to the meta-type system. The macro has to stand at namespace scope.
Q_DECLARE_METATYPE(Field)

namespace {

// The ids rise in the order of insertion, so "order by id" gives Piim, Leib and Sool as rows 0, 1
// and 2. The tests address rows by these numbers and count on kaup holding nothing else.
void addFoods(TestDatabase& db)
{
    // The first element fixes the type as a tuple of int and two strings; the bare braces after it
    // are converted to that type.
    for (auto [id, name, unit] : {std::tuple{12, "Piim", "l"}, {13, "Leib", "tk"}, {14, "Sool", "kg"}})
        db.exec(QStringLiteral("insert into kaup (id, nimi, yhik) values (?, ?, ?)"), {id, name, unit});
}

// The model's rows next to the dataset's, column NIMI.
QStringList modelNames(const DbGridModel& m)
{
    QStringList names;
    // Model columns are not dataset fields: hidden ones are left out and calculated ones come
    // last, so the number is asked for on every call. With a closed dataset rowCount() is 0 and
    // the column is not used at all.
    const int c = m.column(QStringLiteral("NIMI"));
    for (int r = 0; r < m.rowCount(); ++r)
        names << m.index(r, c).data().toString();
    return names;
}

QStringList dataSetNames(const DataSet& ds)
{
    // Rows are read by number, without moving to them, so the comparison can run in the middle of
    // an insert or an edit without disturbing the current row.
    QStringList names;
    const int f = ds.fieldIndex(QStringLiteral("NIMI"));
    for (int r = 0; r < ds.rowCount(); ++r)
        names << ds.value(r, f).toString();
    return names;
}

// The name is fixed because the expected messages quote it as „X“. Scale and size keep the
// defaults of Field; a test about limits sets them itself afterwards.
Field makeField(FieldType type, const QString& format = {}, bool dateOnly = false)
{
    Field f;
    f.name = QStringLiteral("X");
    f.type = type;
    f.settings.format = format;
    f.settings.dateOnly = dateOnly;
    return f;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. The slots that need a database build their own WidgetEnv, so rows added by one do not reach
// the next.
class TestDbGridModel : public QObject {
    Q_OBJECT

private slots:
    void staysConsistentWhileTheDataSetChanges();
    void columnsInResultOrderCalculatedLastHiddenLeftOut();
    void valuesAreWrittenAsEstoniansWriteThem_data();
    void valuesAreWrittenAsEstoniansWriteThem();
    void typedNumbers_data();
    void typedNumbers();
    void numbersFitTheirColumn_data();
    void numbersFitTheirColumn();
    void checkBoxColumnsAndEditability();
    void editsGoToTheCurrentRowOnly();
    void stateColoursOfRows();
};

// The tester checks every signal against the model's answers before and after it; the names
// are compared after every step so that a wrong row mapping cannot hide.
void TestDbGridModel::staysConsistentWhileTheDataSetChanges()
{
    // The order of these locals matters, as they are destroyed in reverse: the tester goes before
    // the model it watches, the model before its source, and the dataset before the database it
    // reads from.
    WidgetEnv e;
    addFoods(e.db);
    ErrorRecorder errors;
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"));
    DataSource source;
    source.setDataSet(ds.get());
    DbGridModel model;
    model.setDataSource(&source);
    // Created after the source is set, so it starts from a filled model. In QtTest mode a signal
    // that contradicts the model fails this test when it is emitted, instead of aborting the
    // program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Both sides are read anew on each call, and the whole lists are compared, so a missing, extra
    // or swapped row shows. Two lists that are wrong in the same way would still be equal; the
    // checks against literal names and counts in between cover that.
    const auto same = [&] { return modelNames(model) == dataSetNames(*ds); };
    QCOMPARE(modelNames(model), (QStringList{"Piim", "Leib", "Sool"}));

    // The current row is moved off the first one so that the new row has neighbours on both sides.
    // A model that announced each insertion at the top or at the end would agree with the dataset
    // by chance there.
    ds->moveTo(1);
    ds->insert(); // in the middle
    QVERIFY(same());
    QCOMPARE(model.rowCount(), 4);
    // The row is not posted yet: the model has to show values that exist only in the dataset's
    // edit buffer.
    ds->setValue(QStringLiteral("ID"), 20);
    ds->setValue(QStringLiteral("NIMI"), QStringLiteral("Kartul"));
    QVERIFY(same());
    ds->cancel(); // the new row goes away again
    QVERIFY(same());
    QCOMPARE(model.rowCount(), 3);

    ds->append();
    ds->setValue(QStringLiteral("ID"), 21);
    ds->setValue(QStringLiteral("NIMI"), QStringLiteral("Kapsas"));
    ds->post();
    QVERIFY(same());
    // Three rows were left after the cancel, so the appended one is row 3. The literal name checks
    // what same() cannot: that the row really arrived.
    QCOMPARE(model.index(3, model.column(QStringLiteral("NIMI"))).data().toString(), QStringLiteral("Kapsas"));

    // Two-step deletion is still off, so deleteRow() removes Piim without a post and leaves Leib,
    // Sool and Kapsas.
    ds->first();
    ds->deleteRow(); // at once
    QVERIFY(same());
    // From here deleteRow() only marks the row, and post() takes it out. The last row is Kapsas,
    // so Leib and Sool remain.
    ds->setTwoStepDelete(true);
    ds->last();
    ds->deleteRow();
    ds->post();
    QVERIFY(same());
    QCOMPARE(modelNames(model), (QStringList{"Leib", "Sool"}));

    ds->setOrderColumn(QStringLiteral("NIMI"), true);
    QVERIFY(same());
    // The lower-case "s" has to find Sool, so the search ignores case. Leib has no such letter,
    // and the model must drop from two rows to one while the dataset stays open.
    ds->setSearchCriteria({{QStringLiteral("NIMI"), QStringLiteral("s")}});
    QCOMPARE(modelNames(model), QStringList{"Sool"});
    // Re-reading the rows must leave the model in step with the order and the search set above.
    ds->refresh();
    QVERIFY(same());
    // Closing takes the columns away as well as the rows. Reopening must fill the model again by
    // itself, as setDataSource() is not called a second time.
    ds->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    ds->open();
    QVERIFY(same());
    // The model keeps its source; only the dataset behind it goes. This must empty the model just
    // as closing did.
    source.setDataSet(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(errors.messages.isEmpty());
}

void TestDbGridModel::columnsInResultOrderCalculatedLastHiddenLeftOut()
{
    WidgetEnv e;
    // The test adds no rows to ost_d: only the columns are looked at. The result has five fields,
    // MASTER, KAUP, KAUBANIMI, KOGUS and HIND, and the calculated YHIK is added to them below.
    auto ds = e.open(QStringLiteral("select master, kaup, (select nimi from kaup where kaup.id=ost_d.kaup) as kaubanimi, "
                                    "kogus, hind from ost_d for update"),
                     [](DataSet& d) {
                         d.addCalculatedColumn(QStringLiteral("YHIK"), 10);
                         d.calculateField = [](DataSet&, int, const Field&) { return QVariant(QStringLiteral("kg")); };
                         d.columnSettings(QStringLiteral("MASTER")).hidden = true;
                         d.columnSettings(QStringLiteral("KAUP")).label = QStringLiteral("Kood");
                         d.columnSettings(QStringLiteral("YHIK")).label = QStringLiteral("Ühik");
                         d.columnSettings(QStringLiteral("HIND")).width = 77;
                     });
    DataSource source;
    source.setDataSet(ds.get());
    DbGridModel model;
    model.setDataSource(&source);

    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    // Five fields and one calculated column make six; without the hidden MASTER five remain. A
    // column with no label of its own is headed by its field name, as KAUBANIMI, KOGUS and HIND
    // are here.
    QCOMPARE(headers, (QStringList{"Kood", "KAUBANIMI", "KOGUS", "HIND", "Ühik"}));
    // The -1 comes from hiding and not from the lower-case spelling: "hind" in the next check is
    // found in lower case too.
    QCOMPARE(model.column(QStringLiteral("master")), -1);
    // A width set on the column is returned as it is, whatever the font metrics passed in would
    // give.
    QCOMPARE(model.columnWidth(model.column(QStringLiteral("hind")), QFontMetrics(QFont())), 77);
    // A calculated value has no field in the result to be written to, so its column cannot be
    // edited. KOGUS is the counter-check that the query as a whole can be.
    QVERIFY(!model.isEditable(model.column(QStringLiteral("YHIK"))));
    QVERIFY(model.isEditable(model.column(QStringLiteral("KOGUS"))));
}

void TestDbGridModel::valuesAreWrittenAsEstoniansWriteThem_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QVariant>("value");
    // "shown" is what the cell draws, "edited" what its editor opens on. They differ on purpose:
    // 2.6 in a column without decimals is drawn as 3, but an editor opening on 3 would offer a
    // changed value without anyone having typed it.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("edited");

    QTest::newRow("money") << makeField(FieldType::Number, "0.00") << QVariant(12.5) << "12,50" << "12,5";
    QTest::newRow("three decimals") << makeField(FieldType::Number, "0.000") << QVariant(2.0) << "2,000" << "2";
    QTest::newRow("no decimals") << makeField(FieldType::Number, "0") << QVariant(2.6) << "3" << "2,6";
    // 0.1 has no exact binary form; without a format the shortest text that stands for it is
    // expected, not a long tail of digits.
    QTest::newRow("no format") << makeField(FieldType::Number) << QVariant(0.1) << "0,1" << "0,1";
    // Rounded to two decimals this is zero, and the minus sign has to go with the digits: "0,00",
    // not "-0,00". The editing text still keeps the whole value.
    QTest::newRow("small negative") << makeField(FieldType::Number, "0.00") << QVariant(-0.001) << "0,00" << "-0,001";
    QTest::newRow("integer") << makeField(FieldType::Integer) << QVariant(12) << "12" << "12";
    // Null gives an empty text in both places, so it cannot be mistaken for a zero, which would be
    // "0,00".
    QTest::newRow("null") << makeField(FieldType::Number, "0.00") << QVariant() << "" << "";
    QTest::newRow("date") << makeField(FieldType::Date) << QVariant(QDate(2024, 3, 5)) << "05.03.2024" << "05.03.2024";
    // A time of exactly midnight is left out, so a DateTime column holding plain dates looks like
    // a Date column.
    QTest::newRow("midnight") << makeField(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))
                              << "05.03.2024" << "05.03.2024";
    // With dateOnly the time is left out of the editing text too, even when the value has one,
    // 14:30 here.
    QTest::newRow("date only") << makeField(FieldType::DateTime, {}, true)
                               << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << "05.03.2024" << "05.03.2024";
    QTest::newRow("with time") << makeField(FieldType::DateTime)
                               << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << "05.03.2024 14:30:00"
                               << "05.03.2024 14:30:00";
    QTest::newRow("text") << makeField(FieldType::Text) << QVariant(QStringLiteral("Õun")) << "Õun" << "Õun";
}

void TestDbGridModel::valuesAreWrittenAsEstoniansWriteThem()
{
    QFETCH(Field, field);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QFETCH(QString, edited);
    QCOMPARE(formatForDisplay(field, value), shown);
    QCOMPARE(formatForEditing(field, value), edited);
}

void TestDbGridModel::typedNumbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("value");
    // An empty error means the text is accepted. For refused rows the value column is not
    // compared.
    QTest::addColumn<QString>("error");

    const int number = int(FieldType::Number);
    const int integer = int(FieldType::Integer);
    QTest::newRow("comma") << number << "2,5" << QVariant(2.5) << "";
    QTest::newRow("full stop") << number << "2.5" << QVariant(2.5) << "";
    // Blanks around the number and between groups of three digits are dropped, so this gives
    // 1200.75.
    QTest::newRow("blanks") << number << " 1 200,75 " << QVariant(1200.75) << "";
    // There are three outcomes, not two: here the result is present but holds a null QVariant,
    // while a refusal gives no result at all.
    QTest::newRow("empty is null") << number << "" << QVariant() << "";
    QTest::newRow("letters") << number << "abc" << QVariant() << "„abc“ ei ole arv";
    QTest::newRow("two separators") << number << "1,2,3" << QVariant() << "„1,2,3“ ei ole arv";
    // Qt's own number parsing would take this as 1000; here digits, one separator, a leading minus
    // and group blanks are the whole vocabulary.
    QTest::newRow("exponent") << number << "1e3" << QVariant() << "„1e3“ ei ole arv";
    QTest::newRow("plus sign") << number << "+5" << QVariant() << "„+5“ ei ole arv";
    QTest::newRow("minus") << number << "-2,5" << QVariant(-2.5) << "";
    QTest::newRow("no whole part") << number << ",5" << QVariant(0.5) << "";
    // A blank is only accepted where it sets off three digits. Otherwise this slip of the keyboard
    // would be stored as 12.
    QTest::newRow("blank inside a group") << number << "1 2" << QVariant() << "„1 2“ ei ole arv";
    // A full stop is a decimal separator just like the comma, so this text has two of them.
    QTest::newRow("point for thousands") << number << "1.234,56" << QVariant() << "„1.234,56“ ei ole arv";
    QTest::newRow("a minus alone") << number << "-" << QVariant() << "„-“ ei ole arv";
    QTest::newRow("whole") << integer << "12" << QVariant(qlonglong(12)) << "";
    QTest::newRow("fraction for a whole") << integer << "2,5" << QVariant() << "„2,5“ ei ole täisarv";
}

void TestDbGridModel::typedNumbers()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QVariant, value);
    QFETCH(QString, error);

    QString message;
    const auto result = valueFromText(makeField(FieldType(type)), typed, &message);
    // Compared before the result is dereferenced, as QCOMPARE leaves the function on failure. The
    // message is checked for accepted texts too, where it has to stay empty.
    QCOMPARE(result.has_value(), error.isEmpty());
    QCOMPARE(message, error);
    if (result)
        QCOMPARE(*result, value);
}

// A number is stored as typed or refused: never rounded to the column, never beyond what the
// column's type holds (the engine's own overflow would reach the user in English).
void TestDbGridModel::numbersFitTheirColumn_data()
{
    QTest::addColumn<int>("type");
    // Scale and bytes together pick the limit. Scale 2 in 8 bytes has 15 digits, so 15 - 2 = 13
    // before the comma; scale 3 in 4 bytes has 9, so 6 before it. A Number with scale 0 in 8 bytes
    // is a double with 15 significant digits.
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("value"); // invalid: refused
    QTest::addColumn<QString>("error");
    const int number = int(FieldType::Number);
    const int integer = int(FieldType::Integer);
    // NUMERIC(15,2): money.
    QTest::newRow("money") << number << 2 << 8 << "18,16" << QVariant(18.16) << "";
    QTest::newRow("money, three decimals") << number << 2 << 8 << "2,345" << QVariant()
                                           << "„2,345“ on liiga täpne: veerus „X“ on kuni 2 kohta pärast koma";
    QTest::newRow("money, 18,165") << number << 2 << 8 << "18,165" << QVariant()
                                   << "„18,165“ on liiga täpne: veerus „X“ on kuni 2 kohta pärast koma";
    // Three decimals are typed, but the last is a zero and nothing is lost without it. What counts
    // is the value, not the length of the text.
    QTest::newRow("money, trailing zero") << number << 2 << 8 << "2,340" << QVariant(2.34) << "";
    QTest::newRow("money, largest") << number << 2 << 8 << "9 999 999 999 999,99" << QVariant(9999999999999.99) << "";
    QTest::newRow("money, too large") << number << 2 << 8 << "10000000000000000" << QVariant()
                                      << "„10000000000000000“ on liiga suur: veerus „X“ on kuni 13 kohta enne koma";
    // Leading zeros do not count as digits before the comma, or this 12.5 would exceed the 13
    // allowed.
    QTest::newRow("money, leading zeros") << number << 2 << 8 << "00000000000000012,5" << QVariant(12.5) << "";
    QTest::newRow("NUMERIC(9,3)") << number << 3 << 4 << "1000000" << QVariant()
                                  << "„1000000“ on liiga suur: veerus „X“ on kuni 6 kohta enne koma";
    // DOUBLE PRECISION: quantities.
    QTest::newRow("double") << number << 0 << 8 << "0,125" << QVariant(0.125) << "";
    QTest::newRow("double, too large") << number << 0 << 8 << "1000000000000000000" << QVariant()
                                       << "„1000000000000000000“ on liiga suur: veerus „X“ on kuni 15 kohta enne koma";
    // A double would round this back to 1, so the last digit would vanish without a word. It is
    // refused for precision, not for size.
    QTest::newRow("double, too many digits")
        << number << 0 << 8 << "1,0000000000000001" << QVariant()
        << "„1,0000000000000001“ on liiga täpne: veerus „X“ on kuni 15 tüvenumbrit";
    // INTEGER and SMALLINT.
    QTest::newRow("integer, largest") << integer << 0 << 4 << "2147483647" << QVariant(qlonglong(2147483647)) << "";
    QTest::newRow("integer, too large") << integer << 0 << 4 << "2147483648" << QVariant()
                                        << "„2147483648“ on liiga suur: veergu „X“ mahub arv kuni 2147483647";
    // The size is judged without the sign, and the message names the positive limit for a negative
    // number too.
    QTest::newRow("smallint, too large") << integer << 0 << 2 << "-40000" << QVariant()
                                         << "„-40000“ on liiga suur: veergu „X“ mahub arv kuni 32767";
}

void TestDbGridModel::numbersFitTheirColumn()
{
    QFETCH(int, type);
    QFETCH(int, scale);
    QFETCH(int, bytes);
    QFETCH(QString, typed);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    Field f = makeField(FieldType(type));
    // Scale and size have to be set before valueFromText(), which takes its limits from the field.
    f.scale = scale;
    f.size = bytes;
    QString message;
    const auto result = valueFromText(f, typed, &message);
    QCOMPARE(message, error);
    QCOMPARE(result.has_value(), error.isEmpty());
    if (result)
        QCOMPARE(*result, value);
}

void TestDbGridModel::checkBoxColumnsAndEditability()
{
    WidgetEnv e;
    // Parents come first: the child refers to institution 1, and the meal day to child 5.
    e.db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed')"));
    e.db.exec(QStringLiteral("insert into laps (id, asutusid, nimi) values (5, 1, 'Mari')"));
    e.db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (5, '2024-03-04', 1, 0, 1, 0)"));
    auto ds = e.open(QStringLiteral("select * from soogipaevad for update"), [](DataSet& d) {
        for (const char* c : {"H", "L", "O", "U"})
            d.columnSettings(QString::fromLatin1(c)).checkBox = true;
        d.columnSettings(QStringLiteral("LAPSID")).readOnly = true;
    });
    DataSource source;
    source.setDataSet(ds.get());
    DbGridModel model;
    model.setDataSource(&source);

    // These two indexes are used to the end of the test. That works because nothing below inserts
    // or removes a row; the edit and the cancel only change values.
    const QModelIndex h = model.index(0, model.column(QStringLiteral("H")));
    const QModelIndex l = model.index(0, model.column(QStringLiteral("L")));
    QCOMPARE(h.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(l.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(h.data(Qt::DisplayRole).isNull()); // no "1" drawn over the box
    QVERIFY(h.flags() & Qt::ItemIsUserCheckable);
    QVERIFY(!(h.flags() & Qt::ItemIsEditable)); // toggled, never an editor
    QVERIFY(!(model.index(0, model.column(QStringLiteral("LAPSID"))).flags() & Qt::ItemIsEditable));

    // The row becomes 1 in the dataset at once but is only being edited, not posted.
    QVERIFY(model.setData(l, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(ds->value(QStringLiteral("L")), QVariant(1));
    QCOMPARE(ds->state(), DataSetState::Edit);
    // Back to browsing, so that the last check proves something: had the refused toggle begun an
    // edit, the state would be Edit again.
    ds->cancel();

    model.setReadOnly(true);
    QVERIFY(!(h.flags() & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
    QVERIFY(!model.setData(l, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(ds->state(), DataSetState::Browse);
}

void TestDbGridModel::editsGoToTheCurrentRowOnly()
{
    WidgetEnv e;
    addFoods(e.db);
    ErrorRecorder errors;
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"));
    DataSource source;
    source.setDataSet(ds.get());
    DbGridModel model;
    model.setDataSource(&source);
    const int name = model.column(QStringLiteral("NIMI"));

    // After opening, row 0 is current. The edit of row 1 is turned down without a message, which
    // the list of errors further down confirms by holding only one entry.
    QVERIFY(!model.setData(model.index(1, name), QStringLiteral("Must leib")));
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->value(1, 1).toString(), QStringLiteral("Leib"));

    // A refused value is told and leaves the row as it was.
    QVERIFY(!model.setData(model.index(0, model.column(QStringLiteral("ID"))), QStringLiteral("x")));
    // valueFromText() gives its message without a full stop; by the time the user is told, the
    // sentence has one.
    QCOMPARE(errors.messages, QStringList{"„x“ ei ole täisarv."});
    QCOMPARE(ds->value(QStringLiteral("ID")), QVariant(12));

    // An earlier refusal does not block the row. The accepted text shows in the model at once,
    // while the dataset stays in Edit until someone posts.
    QVERIFY(model.setData(model.index(0, name), QStringLiteral("Kohupiim")));
    QCOMPARE(model.index(0, name).data().toString(), QStringLiteral("Kohupiim"));
    QCOMPARE(ds->state(), DataSetState::Edit);
}

void TestDbGridModel::stateColoursOfRows()
{
    WidgetEnv e;
    addFoods(e.db);
    auto ds = e.open(QStringLiteral("select * from kaup order by id for update"), [](DataSet& d) {
        d.setColorScheme(true);
        d.setTwoStepDelete(true);
        d.columnSettings(QStringLiteral("YHIK")).readOnly = true;
    });
    DataSource source;
    source.setDataSet(ds.get());
    DbGridModel model;
    model.setDataSource(&source);
    // An absent background would come out of value<QColor>() as an invalid colour, so the checks
    // for "no colour" ask the variant itself instead of this helper.
    const auto colour = [&](int row, const char* column) {
        return model.index(row, model.column(QString::fromLatin1(column))).data(Qt::BackgroundRole).value<QColor>();
    };

    QVERIFY(!model.index(0, 1).data(Qt::BackgroundRole).isValid());
    QCOMPARE(colour(0, "YHIK"), QColor(0xC0, 0xC0, 0xC0));
    // Setting a value puts row 0 into editing, which colours that row only: row 1 is checked to
    // have no background.
    ds->setValue(QStringLiteral("NIMI"), QStringLiteral("Kohupiim"));
    QCOMPARE(colour(0, "NIMI"), QColor(Qt::yellow));
    QVERIFY(!model.index(1, 1).data(Qt::BackgroundRole).isValid());
    ds->cancel();
    // Row 0 is current, so the new row takes its place and the old one moves down.
    ds->insert();
    QCOMPARE(colour(0, "NIMI"), QColor(0x00, 0xFF, 0x00));
    ds->cancel();
    ds->moveTo(2);
    // With two-step deletion the row stays in the model, marked red and with a cross in its
    // header, as no post follows.
    ds->deleteRow();
    QCOMPARE(colour(2, "NIMI"), QColor(Qt::red));
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("×"));
}

// Provides main() with an application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestDbGridModel)
#include "tst_dbgridmodel.moc"
