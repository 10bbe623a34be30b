// Reference numbers, the bank file reader, the import of payments and the parents' statements.

#include "billing/BankImport.h"
#include "billing/BillingWindows.h"
#include "billing/Camt.h"
#include "data/ReferenceNumber.h"
#include "billing/Statements.h"
#include "data/SchemaSteps.h"
#include "data/Selection.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ValueFormat.h"
#include "tests/fixtures/AdminProcess.h"
#include "tests/fixtures/ScriptedPresenter.h"
#include "tests/fixtures/TestDatabase.h"
#include "tests/fixtures/WhenModal.h"
#include "tests/report/ReportTestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace billing;

namespace {

// KELVO_BILLING_DIR comes from the build and is joined to the file name at compile time, so it has
// to be a string literal itself.
const QString kSample = QStringLiteral(KELVO_BILLING_DIR "/camt053_sample.xml");
const QString kBatch = QStringLiteral(KELVO_BILLING_DIR "/camt053_batch.xml");
const QString kTwoAccounts = QStringLiteral(KELVO_BILLING_DIR "/camt053_two_accounts.xml");
const QString kOddFields = QStringLiteral(KELVO_BILLING_DIR "/camt053_odd_fields.xml");
const QString kIban = QStringLiteral("EE941010220034560017");

// Two institutions; eaters 11 and 12 of the first have March 2024 calculated, 13 not yet; 21
// belongs to the second.
void fillEaters(TestDatabase& db)
{
    // The amounts cover both signs: eater 11 owes 5.20 from before, while eater 12 has a
    // prepayment of 3.00, kept as a debt of -3.00, and has already paid 1.00. The sums expected
    // further down start from these, so a change here moves them.
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (1, 'Lasteaed Mesimumm')"));
    db.exec(QStringLiteral("insert into asutus (id, nimi) values (2, 'Kool')"));
    for (const auto& [id, inst, name, group] : std::vector<std::tuple<int, int, QString, QString>>{
             {11, 1, QStringLiteral("Mari Kask"), QStringLiteral("PÄIKE")},
             {12, 1, QStringLiteral("Jüri Kuusk"), QStringLiteral("PÄIKE")},
             {13, 1, QStringLiteral("Ats Mänd"), QStringLiteral("TÄHT")},
             {21, 2, QStringLiteral("Eva Saar"), QStringLiteral("1A")}})
        db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                               "values (?, ?, ?, ?, 'HLO', '12345', 0)"),
                {id, inst, name, group});
    db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) "
                           "values (11, '2024-03-01', 42.30, 0, 18, 5.20)"));
    db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) "
                           "values (12, '2024-03-01', 30.00, 1.00, 12, -3.00)"));
    // Over the three days the columns h, l, o and u add up to 3, 3, 2 and 0, the counts that the
    // statement of eater 11 is checked for.
    for (int day : {4, 5, 6})
        db.exec(QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (11, ?, 1, 1, ?, 0)"),
                {QDate(2024, 3, day), day == 6 ? 0 : 1});
}

struct Module {
    // The database is declared first so that it is destroyed last, after the module has closed its
    // connection.
    TestDatabase db;
    ScriptedPresenter presenter;
    TDModul modul;
    Module()
    {
        // The eaters are inserted before the schema steps, so the steps run over a database that
        // already has rows. The selection comes last and fixes what the tests work on: institution
        // 1, March 2024.
        DModul = &modul;
        fillEaters(db);
        if (!modul.checkSchema())
            qFatal("schema");
        confirmSelection(modul, 1, QStringLiteral("Lasteaed Mesimumm"), 3, 2024);
    }
    ~Module() { DModul = nullptr; }
    // The date is fixed, so this tells the sum paid for March 2024 even after a test has selected
    // another month.
    double paid(int eater)
    {
        return db.scalar(QStringLiteral("select tasutud from tasu where lapsid = ? and kuup = '2024-03-01'"), {eater})
            .toDouble();
    }
};

// Reads XML written in a test the way a file is read. The buffer works directly on the byte array,
// which therefore has to live until readCamt is done. A refused text comes out as a CamtError.
CamtFile camtOf(const QString& xml)
{
    QByteArray bytes = xml.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readCamt(buffer);
}

// Gives the outcome of a payment as text: "seotud 11" when it is matched to eater 11, otherwise
// the reason. nth goes down on payments with the wanted key alone, so nth 1 passes over the first
// E1 and gives the second. A key that the plan lacks gives "(puudub)", which makes the comparison
// fail readably.
QString reasonOf(const ImportPlan& plan, const QString& entryRef, int nth = 0)
{
    for (const ImportLine& l : plan.lines)
        if (l.payment.entryRef == entryRef && nth-- == 0)
            return l.matched() ? QStringLiteral("seotud %1").arg(l.eaterId) : l.reason;
    return QStringLiteral("(puudub)");
}

} // namespace

class TestBilling : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the _data slot with the same name, so the two have
    // to be renamed together.
    void checkDigit_data();
    void checkDigit();
    void eaterReferences_data();
    void eaterReferences();
    void iban_data();
    void iban();
    void camtFiles_data();
    void camtFiles();
    void paymentKeys_data();
    void paymentKeys();
    void earlierKeysRecognised();
    void statementAccounts();
    void oddFields_data();
    void oddFields();
    void oddFieldsStored();
    void closedMonth();
    void tracingStepRunsAgain();
    void importMatchesOnceOnly();
    void statementAgreesWithPayments();
    void statementsPageByPage();
    void bankDetails();
    void adminCommands();
    void adminImportNotes();
    void importWindowQuestions();
    void importWindow();
    void bankDetailsWindow();
};

void TestBilling::checkDigit_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("digit");
    // Worked by hand: digits from the right times 7, 3, 1, …
    QTest::newRow("1") << "1" << 3;                     // 7 -> 3
    QTest::newRow("12") << "12" << 3;                   // 14+3=17 -> 3
    QTest::newRow("111") << "111" << 9;                 // 7+3+1=11 -> 9
    QTest::newRow("123456") << "123456" << 1;           // 42+15+4+21+6+1=89 -> 1
    QTest::newRow("5000") << "5000" << 5;               // 0+0+0+35 -> 5
    // The check digit is what lifts the sum to the next multiple of ten. At 90 nothing is missing,
    // so it is 0 and not 10.
    QTest::newRow("sum ends in 0") << "99" << 0;        // 63+27=90 -> 0
    // Six groups of three nines give 99 each and the last nine gives 63: 594+63=657 -> 3. The
    // number does not fit a signed 64-bit integer, so it has to be worked through digit by digit.
    QTest::newRow("19 nines") << "9999999999999999999" << 3;
}

void TestBilling::checkDigit()
{
    QFETCH(QString, base);
    QFETCH(int, digit);
    QCOMPARE(checkDigit731(base), digit);
}

void TestBilling::eaterReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("eater");
    // A reference is the digit 1, the eater's id and the check digit: eater 11 has the base 111,
    // whose digit is 9. The next four rows are the same number with white space or leading zeros,
    // which must not matter.
    QTest::newRow("eater 11") << "1119" << int(ReferenceCheck::Valid) << 11;
    QTest::newRow("spaces") << " 11 19 " << int(ReferenceCheck::Valid) << 11;
    QTest::newRow("zeros in front") << "01119" << int(ReferenceCheck::Valid) << 11;
    QTest::newRow("zeros and a space") << "000 1119" << int(ReferenceCheck::Valid) << 11;
    QTest::newRow("no-break space, tab") << "11\u00a01\t9" << int(ReferenceCheck::Valid) << 11;
    // Base 123: 21+6+1=28 -> 2.
    QTest::newRow("eater 23") << "1232" << int(ReferenceCheck::Valid) << 23;
    // The largest id that a 32-bit integer holds must still make a reference and be read back from
    // it.
    QTest::newRow("largest id") << eaterReference(2147483647) << int(ReferenceCheck::Valid) << 2147483647;
    // Malformed means that the text is no reference number at all: the check digit is wrong, there
    // is nothing before it, there are letters, or there are too many digits. No eater is given
    // then.
    QTest::newRow("wrong check digit") << "1118" << int(ReferenceCheck::Malformed) << 0;
    QTest::newRow("one digit") << "3" << int(ReferenceCheck::Malformed) << 0;
    QTest::newRow("letters") << "RF18539007547034" << int(ReferenceCheck::Malformed) << 0;
    QTest::newRow("21 digits") << "999999999999999999993" << int(ReferenceCheck::Malformed) << 0;
    // NotAnEater is for a number whose check digit is right but which cannot name an eater. 13 is
    // the leading 1 with its digit 3 and no id between them.
    QTest::newRow("no id after the 1") << "13" << int(ReferenceCheck::NotAnEater) << 0;
    // Base 212: 14+3+2=19 -> 1, so the digit is right, but an eater's reference begins with 1.
    QTest::newRow("another prefix") << "2121" << int(ReferenceCheck::NotAnEater) << 0;
    // Base 1012: 14+3+0+7=24 -> 6, so the digit is right here too. Taking 012 as an id would give
    // eater 12 a second reference beside 1122.
    QTest::newRow("leading zero in id") << "10126" << int(ReferenceCheck::NotAnEater) << 0;
    // The id would be 9999999999, beyond 2147483647. It has to be turned down and not wrapped
    // round to the id of some other eater.
    QTest::newRow("id beyond integers") << "199999999997" << int(ReferenceCheck::NotAnEater) << 0;
}

void TestBilling::eaterReferences()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(int, eater);
    const ReferenceCheck check = checkEaterReference(text);
    QCOMPARE(int(check.result), result);
    QCOMPARE(check.eaterId, eater);
    // A valid reference is also made anew from the eater's id. It must equal the text without
    // white space and leading zeros, as "000 1119" gives 1119, which ties the writing of
    // references to their reading.
    if (result == ReferenceCheck::Valid) {
        QString digits;
        for (QChar c : text)
            if (c.isDigit() && !(digits.isEmpty() && c == u'0'))
                digits += c;
        QCOMPARE(eaterReference(eater), digits);
    }
}

void TestBilling::iban_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("valid") << "EE941010220034560017" << "EE941010220034560017";
    QTest::newRow("spaces, lower case") << "ee94 1010 2200 3456 0017" << "EE941010220034560017";
    // The two digits after the country are a modulo 97 check over the whole number, so a change in
    // them is found just as one in the account part is.
    QTest::newRow("check digits wrong") << "EE951010220034560017" << "";
    QTest::newRow("a digit changed") << "EE941010220034560018" << "";
    // An Estonian IBAN has 20 characters and this one has 19.
    QTest::newRow("Estonian one too short") << "EE94101022003456001" << "";
    QTest::newRow("no country") << "941010220034560017" << "";
    QTest::newRow("empty") << "" << "";
}

// An empty result stands both for a number that is refused and for no number at all, so a caller
// who needs the difference has to look at the input.
void TestBilling::iban()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(normalizedIban(text), normalized);
}

void TestBilling::camtFiles_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("kind"); // empty: refused
    QTest::addColumn<QString>("first"); // entryRef|amount cents|currency|reference|debtor|status

    QFile sample(kSample);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    // Amounts are expected in whole cents, 2550 for 25.50, so that sums need no rounding.
    QTest::newRow("statement") << QString::fromUtf8(sample.readAll()) << "camt.053"
                               << "E1|2550|EUR|1119|Mari Maasikas|BOOK";
    // This form puts the payer inside Pty and the status inside Cd, and gives the booking day with
    // a time. The payment has to come out the same as from the older form. 7.5 has one decimal and
    // is 750 cents, not 75.
    QTest::newRow("notification, newer version") << QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.054.001.08'><BkToCstmrDbtCdtNtfctn><Ntfctn>"
        "<Acct><Id><IBAN>EE941010220034560017</IBAN></Id></Acct>"
        "<Ntry><Amt Ccy='EUR'>7.5</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
        "<BookgDt><DtTm>2024-03-02T10:00:00</DtTm></BookgDt><NtryDtls><TxDtls><Refs><AcctSvcrRef>N1</AcctSvcrRef></Refs>"
        "<RltdPties><Dbtr><Pty><Nm>Õie Üürike</Nm></Pty></Dbtr></RltdPties>"
        "<RmtInf><Strd><CdtrRefInf><Ref>1122</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>") << "camt.054" << "N1|750|EUR|1122|Õie Üürike|BOOK";
    // 1.005 has a fraction of a cent, so the amount becomes -1 and is not rounded. The free text
    // has words beside the number, so no reference is picked from it. The account has another
    // identification in place of an IBAN.
    QTest::newRow("free text that is no number") << QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.04'><BkToCstmrStmt><Stmt>"
        "<Acct><Id><Othr><Id>K-1</Id></Othr></Id></Acct>"
        "<Ntry><Amt Ccy='EUR'>1.005</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><AcctSvcrRef>X</AcctSvcrRef>"
        "<NtryDtls><TxDtls><RmtInf><Ustrd>toiduraha 1119</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "</Stmt></BkToCstmrStmt></Document>") << "camt.053"
                                                 << "X|-1|EUR|||BOOK";
    // This row and the next three are refused for their outer elements: another message, a version
    // that is not read, no namespace, and a namespace whose body is of the other kind.
    QTest::newRow("another message") << QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:pain.001.001.03'><CstmrCdtTrfInitn/></Document>") << "" << "";
    QTest::newRow("version not read") << QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.09'><BkToCstmrStmt/></Document>") << "" << "";
    QTest::newRow("no namespace") << QStringLiteral("<Document><BkToCstmrStmt/></Document>") << "" << "";
    QTest::newRow("body of the other kind") << QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrDbtCdtNtfctn/></Document>") << "" << "";
    // The second statement has no account and must not borrow the IBAN of the first, or its
    // payment would be filed under an account it does not belong to. The message names the
    // statement by its Id, TEINE.
    QTest::newRow("statement without an account")
        << QStringLiteral("<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt>"
                          "<Stmt><Acct><Id><IBAN>EE941010220034560017</IBAN></Id></Acct></Stmt>"
                          "<Stmt><Id>TEINE</Id><Ntry><Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<AcctSvcrRef>X</AcctSvcrRef></Ntry></Stmt></BkToCstmrStmt></Document>")
        << ""
        << "TEINE";
    // A complete document with one good entry, so what the row below has refused is the repetition
    // and not the content.
    const QString oneDocument
        = QStringLiteral("<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt>"
                         "<Acct><Id><IBAN>EE941010220034560017</IBAN></Id></Acct><Ntry><Amt Ccy='EUR'>1</Amt>"
                         "<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><AcctSvcrRef>X</AcctSvcrRef></Ntry></Stmt></"
                         "BkToCstmrStmt></Document>");
    // Reading must go on past the end of the first document. Stopping there would import one half
    // of the file and say nothing of the other.
    QTest::newRow("a second document") << oneDocument + QStringLiteral("\n<!-- teine -->\n") + oneDocument << ""
                                       << "teine dokument";
    // Far deeper than a statement goes (0.6 MB): refused at once, not read level by level.
    QTest::newRow("nested 40000 deep")
        << QStringLiteral("<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt>")
               + QStringLiteral("<Ntry>").repeated(40000)
        << ""
        << "sügavuti";
    QTest::newRow("not XML") << QStringLiteral("Kuupäev;Summa;Viitenumber\n") << "" << "";
    // The text ends inside an entry. A file that was cut off must not pass for a shorter
    // statement.
    QTest::newRow("cut short") << QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt><Ntry>") << "" << "";
}

void TestBilling::camtFiles()
{
    QFETCH(QString, xml);
    QFETCH(QString, kind);
    QFETCH(QString, first);
    // QFAIL returns from the test, so the checks in the catch run only when the reader has refused
    // the text. An empty text is contained in every message, so rows without an expected word ask
    // merely that there be one.
    if (kind.isEmpty()) {
        try {
            camtOf(xml);
            QFAIL("read as a camt file");
        } catch (const CamtError& e) {
            QVERIFY(!e.message().isEmpty());
            // The reader's own words, naming what is wrong.
            QVERIFY2(e.message().contains(first), qPrintable(e.message()));
        }
        return;
    }
    const CamtFile file = camtOf(xml);
    QCOMPARE(file.kind, kind);
    QVERIFY(!file.payments.empty());
    const BankPayment& p = file.payments.front();
    QCOMPARE(QStringList({p.entryRef, QString::number(p.cents), p.currency, p.reference, p.debtor, p.status}).join(u'|'),
             first);
    // The statement's account goes with every payment.
    const QString account = xml.contains(QLatin1String("<IBAN>")) ? kIban : QStringLiteral("Othr:K-1");
    // An account without an IBAN is written with its kind in front, as Othr:K-1, so it cannot be
    // taken for an IBAN.
    for (const BankPayment& each : file.payments)
        QCOMPARE(each.account, account);
}

// The key decides whether a payment has been imported before. If two payments shared one, the
// second would be dropped; if a key changed between two readings of a file, the payment would be
// counted twice.
void TestBilling::paymentKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected"); // key, reason of each payment in the file's order
    // The transactions of a batch sharing its bank reference are told apart by their payers'
    // identifiers, else by their place; an entry without a bank reference by its own identifier.
    QTest::newRow("batch sharing one reference")
        << kBatch
        << QStringList{QStringLiteral("B1/KOOL-7 seotud 11"), QStringLiteral("B1/PX-22 seotud 12"),
                       QStringLiteral("B1/3 seotud 11"), QStringLiteral("EndToEndId:ARVE-3@2024-03-12 seotud 12")};
    // Two statements of different accounts, each entry under its own statement's account.
    QTest::newRow("two statements") << kTwoAccounts
                                    << QStringList{QStringLiteral("S1 seotud 11"), QStringLiteral("S1 seotud 12")};
}

void TestBilling::paymentKeys()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    Module m;
    // Words the outcome as reasonOf does, but for the whole plan in the file's order, so that a
    // missing or an extra payment shows up too.
    const auto listed = [](const ImportPlan& plan) {
        QStringList out;
        for (const ImportLine& l : plan.lines)
            out << l.payment.entryRef + u' ' + (l.matched() ? QStringLiteral("seotud %1").arg(l.eaterId) : l.reason);
        return out;
    };
    const CamtFile file = readCamtFile(path);
    // Matching alone and storing have to give the same list, since the user agrees to the second
    // after seeing the first.
    QCOMPARE(listed(matchPayments(m.modul, file)), expected);
    const ImportPlan stored = storePayments(m.modul, file);
    QCOMPARE(listed(stored), expected);
    // Imported once: every payment counted, and the file again adds nothing.
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from panga_makse")).toInt(), int(expected.size()));
    const ImportPlan again = storePayments(m.modul, file);
    QCOMPARE(again.matchedCount, 0);
    for (const ImportLine& l : again.lines)
        QCOMPARE(l.reason, QStringLiteral("Kanne on juba imporditud"));
}

void TestBilling::earlierKeysRecognised()
{
    Module m;
    // Rows as earlier versions stored them: the account as the file wrote it, a batch's shared
    // reference for its first transaction only, no account for another identification.
    m.db.exec(QStringLiteral("insert into panga_import (id, asutusid, kuup, aeg, loetud, tagasi) "
                             "values (1, 1, '2024-03-01', current_timestamp, 3, 0)"));
    // Each row has one older peculiarity: E1 has its IBAN with spaces and in lower case, B1 lacks
    // the part that tells the transactions of a batch apart, and S1 has no account. A key is
    // recognised only if the comparison allows for these.
    for (const auto& [account, key] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("ee94 1010 2200 3456 0017"), QStringLiteral("E1")},
                                                  {kIban, QStringLiteral("B1")},
                                                  {QString(), QStringLiteral("S1")}})
        m.db.exec(QStringLiteral("insert into panga_makse (konto, viide, importid, lapsid, kuup, summa, viitenr) "
                                 "values (?, ?, 1, 11, '2024-03-01', 1, '1119')"),
                  {account, key});
    // matchPayments stores nothing, so all three files are judged against the same three rows.
    const ImportPlan sample = matchPayments(m.modul, readCamtFile(kSample));
    QCOMPARE(reasonOf(sample, QStringLiteral("E1")), QStringLiteral("Kanne on juba imporditud"));
    QCOMPARE(reasonOf(sample, QStringLiteral("E2")), QStringLiteral("seotud 12"));
    const ImportPlan batch = matchPayments(m.modul, readCamtFile(kBatch));
    // The old B1 stands for the first transaction of the batch, now B1/KOOL-7. The other two were
    // not counted under it and must still be importable.
    QCOMPARE(reasonOf(batch, QStringLiteral("B1/KOOL-7")), QStringLiteral("Kanne on juba imporditud"));
    QCOMPARE(reasonOf(batch, QStringLiteral("B1/PX-22")), QStringLiteral("seotud 12"));
    QCOMPARE(reasonOf(batch, QStringLiteral("B1/3")), QStringLiteral("seotud 11"));
    const ImportPlan two = matchPayments(m.modul, readCamtFile(kTwoAccounts));
    // Both payments of this file have the key S1. The stored row has no account, so it is taken
    // for the second payment, whose account is no IBAN, while the first stays new.
    QCOMPARE(reasonOf(two, QStringLiteral("S1"), 0), QStringLiteral("seotud 11"));
    QCOMPARE(reasonOf(two, QStringLiteral("S1"), 1), QStringLiteral("Kanne on juba imporditud"));
}

void TestBilling::statementAccounts()
{
    Module m;
    const CamtFile two = readCamtFile(kTwoAccounts);
    // The accounts come in the file's order. Since S1 occurs under both, the key tells two
    // payments apart only together with the account.
    QCOMPARE(two.accounts, (QStringList{kIban, QStringLiteral("Othr:400123456")}));
    QCOMPARE(two.payments.at(0).account, kIban);
    QCOMPARE(two.payments.at(1).account, QStringLiteral("Othr:400123456"));
    // No warning while the institution has no account of its own.
    QCOMPARE(accountWarning(matchPayments(m.modul, two)), QString());
    storePayments(m.modul, two);
    // Both payments are stored although their keys are equal, each with its account in the
    // normalized form.
    QCOMPARE(m.db.scalar(QStringLiteral("select list(konto, '|') from (select konto from panga_makse order by konto)"))
                 .toString(),
             kIban + QStringLiteral("|Othr:400123456"));

    // The same entry with the IBAN written otherwise is the same entry: 5.00 is counted once.
    for (const QString& written :
         {QStringLiteral("EE94 1010 2200 3456 0017"), QStringLiteral("ee941010220034560017")}) {
        // Built to equal the stored S1 of 5.00 in all but the spelling of the IBAN, once with
        // spaces and once in lower case.
        const CamtFile again = camtOf(
            QStringLiteral(
                "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt>"
                "<Acct><Id><IBAN>%1</IBAN></Id></Acct>"
                "<Ntry><Amt Ccy='EUR'>5.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><AcctSvcrRef>S1</AcctSvcrRef>"
                "<NtryDtls><TxDtls><RmtInf><Ustrd>1119</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"
                "</Stmt></BkToCstmrStmt></Document>")
                .arg(written));
        QCOMPARE(reasonOf(storePayments(m.modul, again), QStringLiteral("S1")),
                 QStringLiteral("Kanne on juba imporditud"));
    }
    // 5.00 from the file of two accounts and nothing from the two repeats; had they counted, it
    // would be 15.00.
    QCOMPARE(m.paid(11), 5.00);

    // A statement of another account than the institution's: warned, still imported.
    saveBankDetails(m.modul, 1, {QStringLiteral("EE38 2200 2210 2014 5685"), {}});
    const ImportPlan plan = matchPayments(m.modul, readCamtFile(kSample));
    // The institution's number was entered with spaces, but the warning prints the normalized form
    // that is compared. It refuses nothing: the four payments that have an eater are matched all
    // the same.
    QCOMPARE(plan.otherAccounts, QStringList{kIban});
    QCOMPARE(accountWarning(plan),
             QStringLiteral("Hoiatus: väljavõte on konto EE941010220034560017 kohta, asutuse arveldusarve on "
                            "EE382200221020145685."));
    QCOMPARE(plan.matchedCount, 4);
    // Without its spaces and in upper case, the institution's account is now the statement's, so
    // there is nothing left to warn of.
    saveBankDetails(m.modul, 1, {QStringLiteral("ee94 1010 2200 3456 0017"), {}});
    QCOMPARE(accountWarning(matchPayments(m.modul, readCamtFile(kSample))), QString());
}

void TestBilling::oddFields_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("reason");
    // The entry says that money went out and its detail that money came in. Neither is preferred;
    // the payment stays unmatched and the reason names both.
    QTest::newRow("debit entry, credit detail") << "L1"
                                                << "Kanne DBIT, üksikasi CRDT: vastuolus";
    // White space inside a reference is ignored, so nine references of four digits cannot stand
    // for one valid number. None of them is picked out, as the payment could belong to any of the
    // nine eaters.
    QTest::newRow("nine references in the free text") << "L2"
                                                      << "Vigane viitenumber";
    // The currency is compared whole. Cut to three letters first, EURO would pass for EUR.
    QTest::newRow("four-letter currency") << "L3"
                                          << "Valuuta EURO, mitte EUR";
    // A value quoted in a reason is shortened with a mark, here and in the next row, so that a
    // field of any length in the file leaves the reason readable.
    QTest::newRow("long status") << "L4"
                                 << "Kanne ei ole kirjendatud (olek WAITING-FOR…)";
    QTest::newRow("long amount") << "L5"
                                 << "Vigane summa „1.00000000000000000…“";
    // This row and the next two must match in spite of their form: zeros in front, a no-break
    // space and a tab in the text.
    QTest::newRow("zeros before the reference") << "L7"
                                                << "seotud 11";
    QTest::newRow("no-break space in the free text") << "L8"
                                                     << "seotud 11";
    QTest::newRow("tab in the free text") << "L9"
                                          << "seotud 12";
    QTest::newRow("payer outside Windows-1252") << "L10"
                                                << "Viitenumber puudub";
    // Booked in February while March is selected. Unless told otherwise, the matching counts such
    // a payment under the selected month and just marks it as outside.
    QTest::newRow("booked the month before") << "L11"
                                             << "seotud 12";
}

void TestBilling::oddFields()
{
    QFETCH(QString, ref);
    QFETCH(QString, reason);
    Module m;
    const ImportPlan plan = matchPayments(m.modul, readCamtFile(kOddFields));
    QCOMPARE(reasonOf(plan, ref), reason);
}

void TestBilling::oddFieldsStored()
{
    Module m;
    const CamtFile file = readCamtFile(kOddFields);
    const ImportPlan all = matchPayments(m.modul, file);
    // The checks below take the last payment for L11, the one booked on 28 February, so its place
    // in the file is made sure of first.
    QCOMPARE(all.lines.back().payment.entryRef, QStringLiteral("L11"));
    QVERIFY(all.lines.back().outside);
    QCOMPARE(outsideListing(m.modul, all), QStringLiteral("Need maksed on kirjendatud väljaspool kuud märts 2024:\n"
                                                          "28.02.2024  8,00 EUR  1122  Jüri Kuusk (PÄIKE)\n"));
    // The sixth payment has a key of more than 80 characters. It is taken from the plan itself
    // instead of being written out here.
    QCOMPARE(reasonOf(all, all.lines.at(5).payment.entryRef),
             QStringLiteral("Panga kande viide on pikem kui 80 märki"));

    // Left out of the month when the user says so; what the dry run says is what is stored.
    const ImportPlan dry = matchPayments(m.modul, file, {.countOutside = false});
    // With countOutside false the same payment gets a reason in place of its eater. The storing
    // below is given the same option, as otherwise the two counts could not agree.
    QCOMPARE(reasonOf(dry, QStringLiteral("L11")), QStringLiteral("Kirjendatud väljaspool valitud kuud (28.02.2024)"));
    const ImportPlan stored = storePayments(m.modul, file, {.countOutside = false});
    QCOMPARE(stored.matchedCount, dry.matchedCount);
    // L7, L8 and L9 are stored, and the other eight of the eleven go to panga_tagasi. Eater 11
    // gets 5.00 in all; eater 12 had 1.00 and gets 4.00.
    QCOMPARE(stored.matchedCount, 3);
    QCOMPARE(m.paid(11), 5.00);
    QCOMPARE(m.paid(12), 5.00);
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from panga_tagasi")).toInt(), 8);
    // Reads one column of an unmatched payment by its key. A column's name cannot be a parameter,
    // so it is put into the text, while the key is bound.
    const auto stored1 = [&](const QString& column, const QString& ref) {
        return m.db.scalar(QStringLiteral("select %1 from panga_tagasi where viide = ?").arg(column), {ref}).toString();
    };
    // Kept whole where it fits, cut with a mark where not; a character the database cannot hold
    // is kept as its code.
    QCOMPARE(stored1(QStringLiteral("maksja"), QStringLiteral("L10")),
             QStringLiteral("Jonas Kazlauskas, Vilniaus g. [U+0117]"));
    // ū is not in Windows-1252, so its code point U+016B is stored in brackets and the word can
    // still be worked out.
    QCOMPARE(stored1(QStringLiteral("selgitus"), QStringLiteral("L10")), QStringLiteral("toidu eest, R[U+016B]ta"));
    QCOMPARE(stored1(QStringLiteral("maksja"), QStringLiteral("L2")), QStringLiteral("Vanemate ühendus"));
    QCOMPARE(stored1(QStringLiteral("selgitus"), QStringLiteral("L2")),
             QStringLiteral("1119 1122 1135 1148 1151 1164 1177 1180 1193"));
    // Nine references take 9*4+8=44 characters. Eight of them take 39 and the mark makes 40. The
    // whole text is still in selgitus, so the cut loses nothing.
    QCOMPARE(stored1(QStringLiteral("viitenr"), QStringLiteral("L2")),
             QStringLiteral("1119 1122 1135 1148 1151 1164 1177 1180…"));
    // The mark counts towards the three characters, so the stored value cannot be read as EUR.
    QCOMPARE(stored1(QStringLiteral("valuuta"), QStringLiteral("L3")), QStringLiteral("EU…"));
    QCOMPARE(stored1(QStringLiteral("konto"), QStringLiteral("L3")), kIban);
    QCOMPARE(stored1(QStringLiteral("kuupaev"), QStringLiteral("L11")), QStringLiteral("2024-02-28"));
    // The stored key is exactly 80 characters long with the mark as its last, so it is found by
    // its beginning and not by the full text.
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from panga_tagasi where viide starting with 'L6-' "
                                        "and char_length(viide) = 80 and viide like '%…'"))
                 .toInt(),
             1);
    // The entry left out is imported under its own month later.
    confirmSelection(m.modul, 1, QStringLiteral("Lasteaed Mesimumm"), 2, 2024);
    // Eater 12 needs a calculated fee for February. Without this row the payment would be refused
    // because the month is not calculated, and the check would say nothing about L11.
    m.db.exec(QStringLiteral(
        "insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) values (12, '2024-02-01', 5, 0, 1, 0)"));
    // L11 is already in panga_tagasi from the March import. Being listed there does not count as
    // imported, so it can still be matched.
    QCOMPARE(reasonOf(matchPayments(m.modul, file), QStringLiteral("L11")), QStringLiteral("seotud 12"));
}

void TestBilling::closedMonth()
{
    Module m;
    m.db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
    const ImportPlan plan = matchPayments(m.modul, readCamtFile(kSample));
    QVERIFY(plan.closed);
    QCOMPARE(plan.matchedCount, 0);
    // A payment that would have matched gets the closed month as its reason. One with a fault of
    // its own, such as the currency of E3, keeps that fault.
    QCOMPARE(reasonOf(plan, QStringLiteral("E1")), QStringLiteral("Kuu on suletud"));
    QCOMPARE(reasonOf(plan, QStringLiteral("E3")), QStringLiteral("Valuuta USD, mitte EUR"));

    // The window says so before anything else and offers nothing to add.
    BankImportDialog dialog(m.modul);
    // Said as soon as the window is made, before a file is chosen. After loading it must still
    // stand there, where the counts would otherwise be.
    QVERIFY(dialog.summary->text().startsWith(QStringLiteral("Kuu märts 2024 on suletud")));
    dialog.load(kSample);
    QVERIFY(!dialog.storeButton->isEnabled());
    QVERIFY(dialog.summary->text().startsWith(QStringLiteral("Kuu märts 2024 on suletud")));
    // Column 0 is the state of a payment and column 8 its reason; the other window tests rely on
    // the same columns.
    QCOMPARE(dialog.table->item(0, 0)->text(), QStringLiteral("seomata"));
    QCOMPARE(dialog.table->item(0, 8)->text(), QStringLiteral("Kuu on suletud"));
}

void TestBilling::tracingStepRunsAgain()
{
    // Works without Module, whose connection would stay open through the test. The module below
    // lives in a block of its own, makes the schema and is gone before the tables are altered.
    TestDatabase db;
    {
        TDModul modul;
        DModul = &modul;
        QVERIFY(modul.checkSchema());
        DModul = nullptr;
    } // its connection would hold the journal's routines in use
    // Stopped half-way: two of its columns made, the step not recorded.
    db.exec(QStringLiteral("delete from skeem where samm = 306"));
    // The journal came later and names every column of the table: an older database had neither.
    db.exec(QStringLiteral("drop trigger logi_panga_tagasi"));
    // Forgetting this step too lets the journal's trigger, dropped above, be made again. The
    // trigger has to go before the columns, as Firebird does not drop a column that a trigger
    // uses.
    db.exec(QStringLiteral("delete from skeem where samm = 310"));
    // Two of the step's four columns are dropped and two stay. Run again, the step must add the
    // missing ones and pass over the others; adding all four would fail on a column that exists.
    db.exec(QStringLiteral("alter table panga_tagasi drop maksja"));
    db.exec(QStringLiteral("alter table panga_tagasi drop selgitus"));
    schema::runSteps(db.attachment());
    QCOMPARE(
        db.scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'PANGA_TAGASI' "
                                 "and trim(rdb$field_name) in ('KONTO', 'KUUPAEV', 'MAKSJA', 'SELGITUS')"))
            .toInt(),
        4);
    // The step is recorded again, and once, so the next start can pass over it.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from skeem where samm = 306")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = 'LOGI_PANGA_TAGASI'"))
                 .toInt(),
             1);
}

void TestBilling::importMatchesOnceOnly()
{
    Module m;
    const CamtFile file = readCamtFile(kSample);
    QCOMPARE(file.payments.size(), size_t(12)); // eleven entries, one a batch of two

    const ImportPlan plan = matchPayments(m.modul, file);
    // Between them these payments end in each of the ways this file provides for. The batch gives
    // two keys, the second of them numbered by its place. E1 occurs twice, and the list looks at
    // the first.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("E1"), QStringLiteral("seotud 11")},
        {QStringLiteral("E2"), QStringLiteral("seotud 12")},
        {QStringLiteral("E3"), QStringLiteral("Valuuta USD, mitte EUR")},
        {QStringLiteral("E4"), QStringLiteral("Deebetkanne (väljaminek)")},
        {QStringLiteral("E5"), QStringLiteral("Vigane viitenumber")},
        {QStringLiteral("E6"), QStringLiteral("Viitenumber kuulub teise asutuse sööjale")},
        {QStringLiteral("E7"), QStringLiteral("Sööja kuu toiduraha ei ole arvutatud")},
        {QStringLiteral("E9-1"), QStringLiteral("seotud 11")},
        {QStringLiteral("E9/2"), QStringLiteral("seotud 12")},
        {QStringLiteral("E10"), QStringLiteral("Viitenumber ei kuulu ühelegi sööjale")},
        {QStringLiteral("E11"), QStringLiteral("Kanne ei ole kirjendatud (olek PDNG)")},
    };
    for (const auto& [ref, reason] : expected)
        QCOMPARE(reasonOf(plan, ref), reason);
    // Nothing is stored yet, so the repeat has to be found within the file itself, and its reason
    // differs from that of a payment imported earlier.
    QCOMPARE(reasonOf(plan, QStringLiteral("E1"), 1), QStringLiteral("Kanne kordub failis"));
    QCOMPARE(plan.matchedCount, 4);
    // The payments of 25.50, 10.00, 4.00 and 6.00 make 45.50. Whole cents make the comparison
    // exact.
    QCOMPARE(plan.matchedCents, qint64(2550 + 1000 + 400 + 600));
    // Matching alone stores nothing.
    QCOMPARE(m.paid(11), 0.0);

    const ImportPlan stored = storePayments(m.modul, file);
    QCOMPARE(stored.matchedCount, 4);
    // Eater 11 gets 25.50+4.00=29.50. Eater 12 had 1.00 and gets 10.00+6.00, so 17.00: a payment
    // is added to the sum already paid and does not replace it.
    QCOMPARE(m.paid(11), 29.50);
    QCOMPARE(m.paid(12), 17.00);
    // The 4 stored and the 8 unmatched make up the file's 12 payments, so none is dropped without
    // a trace.
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from panga_makse")).toInt(), 4);
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from panga_tagasi")).toInt(), 8);

    // The same file again, and a later statement overlapping it: nothing is counted twice.
    const ImportPlan again = storePayments(m.modul, file);
    QCOMPARE(again.matchedCount, 0);
    QCOMPARE(reasonOf(again, QStringLiteral("E9/2")), QStringLiteral("Kanne on juba imporditud"));
    QCOMPARE(m.paid(11), 29.50);
    QCOMPARE(m.paid(12), 17.00);
    // E1 is known from the first file and E12 is new. E13 is marked as a credit and has a good
    // reference, but RvslInd says that it takes back an earlier entry, so it must not count as
    // income.
    const CamtFile overlapping = camtOf(QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt>"
        "<Acct><Id><IBAN>EE941010220034560017</IBAN></Id></Acct>"
        "<Ntry><Amt Ccy='EUR'>25.50</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><AcctSvcrRef>E1</AcctSvcrRef>"
        "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>1119</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "<Ntry><Amt Ccy='EUR'>0.99</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><AcctSvcrRef>E12</AcctSvcrRef>"
        "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>1119</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "<Ntry><Amt Ccy='EUR'>7.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><RvslInd>true</RvslInd><Sts>BOOK</Sts>"
        "<AcctSvcrRef>E13</AcctSvcrRef>"
        "<NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf><Ref>1119</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "</Stmt></BkToCstmrStmt></Document>"));
    const ImportPlan overlapped = storePayments(m.modul, overlapping);
    QCOMPARE(overlapped.matchedCount, 1);
    QCOMPARE(reasonOf(overlapped, QStringLiteral("E1")), QStringLiteral("Kanne on juba imporditud"));
    QCOMPARE(reasonOf(overlapped, QStringLiteral("E13")), QStringLiteral("Panga tühistuskanne"));
    // 29.50 and the 0.99 of E12. Had the reversal counted, it would be 37.49.
    QCOMPARE(m.paid(11), 30.49);

    // A failure half-way keeps nothing: the month's row of an eater is gone under the import.
    m.db.exec(QStringLiteral("create exception tasu_gone 'Tasu rida kadus'"));
    // The trigger lets the update for eater 11 pass and stops the one for eater 12. It stands for
    // a failure that comes after part of an import has been done.
    m.db.exec(QStringLiteral("create trigger tasu_gone for tasu before update as begin "
                             "if (new.lapsid = 12) then exception tasu_gone; end"));
    // F1 pays 1.00 for eater 11 and F2 1.00 for eater 12, in this order, so that the good payment
    // stands before the failing one.
    const CamtFile later = camtOf(QString(QStringLiteral(
        "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.02'><BkToCstmrStmt><Stmt>"
        "<Acct><Id><IBAN>EE941010220034560017</IBAN></Id></Acct>%1%2</Stmt></BkToCstmrStmt></Document>"))
                                      .arg(QStringLiteral("<Ntry><Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                                                          "<AcctSvcrRef>F1</AcctSvcrRef><NtryDtls><TxDtls><RmtInf><Ustrd>1119</Ustrd>"
                                                          "</RmtInf></TxDtls></NtryDtls></Ntry>"),
                                           QStringLiteral("<Ntry><Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                                                          "<AcctSvcrRef>F2</AcctSvcrRef><NtryDtls><TxDtls><RmtInf><Ustrd>1122</Ustrd>"
                                                          "</RmtInf></TxDtls></NtryDtls></Ntry>")));
    // The failure has to come out as an exception and not as a plan with fewer payments; QFAIL is
    // reached only if storePayments returns.
    try {
        storePayments(m.modul, later);
        QFAIL("stored");
    } catch (const fb::Error& e) {
        // Said in the program's words, not the engine's.
        QCOMPARE(importErrorText(e),
                 QStringLiteral("Panga väljavõtte import ebaõnnestus: Tasu rida kadus. Midagi ei salvestatud."));
    }
    // Had the payment for eater 11 been kept, this would be 31.49. The count stays at the first
    // four and E12, so F1 could be imported again once the cause is gone.
    QCOMPARE(m.paid(11), 30.49);
    QCOMPARE(m.db.scalar(QStringLiteral("select count(*) from panga_makse")).toInt(), 5);
}

void TestBilling::statementAgreesWithPayments()
{
    Module m;
    storePayments(m.modul, readCamtFile(kSample));
    // What the payments window shows for each eater of the month.
    m.modul.QTasu.open();
    const report::Document document = makeStatements(m.modul);
    QCOMPARE(document.pageCount(), 3); // every eater of the institution, 13 without a calculated month
    int compared = 0;
    for (const report::Page& page : document.pages) {
        // A page gives its texts as one flat list, so figures are looked for by being present and
        // not by their place on the page.
        const QStringList texts = page.texts(page.bandsOf(report::BandKind::Detail).front());
        // The last page has left the dataset at its end, so it is rewound before it is searched
        // for the next eater.
        m.modul.QTasu.first();
        for (; !m.modul.QTasu.eof(); m.modul.QTasu.next()) {
            if (!texts.contains(m.modul.QTasu.value(QStringLiteral("NIMI")).toString()))
                continue;
            const auto money = [](double v) { return report::formatValue(v, QStringLiteral("0.00")); };
            const double fee = m.modul.QTasu.value(QStringLiteral("TASU")).toDouble();
            const double debt = m.modul.QTasu.value(QStringLiteral("VOLG")).toDouble();
            const double paid = m.modul.QTasu.value(QStringLiteral("TASUTUD")).toDouble();
            const double total = m.modul.QTasu.value(QStringLiteral("KOKKU")).toDouble();
            QVERIFY2(texts.contains(money(fee)), qPrintable(texts.join(u'|')));
            // A prepayment is a negative debt but is printed without its sign, and the label
            // beside it tells which it is. The amount left to pay is compared the same way.
            QVERIFY2(texts.contains(money(std::abs(debt))), qPrintable(texts.join(u'|')));
            QVERIFY2(texts.contains(money(paid)), qPrintable(texts.join(u'|')));
            QVERIFY2(texts.contains(money(std::abs(total - paid))), qPrintable(texts.join(u'|')));
            ++compared;
        }
    }
    m.modul.QTasu.close();
    // Eaters 11 and 12 have a row for the month; the page of 13 finds none. Without this count the
    // test would also pass if no page had found its eater.
    QCOMPARE(compared, 2);

    // Eater 11: 42.30 + 5.20 debt - 29.50 paid; eater 12 owes nothing more: 30.00 - 3.00 - 17.00.
    const auto page = [&](const QString& name) {
        // Finds an eater's page by the printed name. With no such page the list is empty, so the
        // checks made on it fail.
        for (const report::Page& p : document.pages) {
            const QStringList t = p.texts(p.bandsOf(report::BandKind::Detail).front());
            if (t.contains(name))
                return t;
        }
        return QStringList();
    };
    const QStringList mari = page(QStringLiteral("Mari Kask"));
    QVERIFY(mari.contains(QStringLiteral("18,00")));
    QVERIFY(mari.contains(QStringLiteral("Võlg eelmisest kuust")));
    QVERIFY(mari.contains(QStringLiteral("1119")));
    // Labels and counts come in turn, so the eight texts from the first label on are the four
    // meals with the counts set up in fillEaters.
    QCOMPARE(mari.mid(mari.indexOf(QStringLiteral("Hommikusöök")), 8),
             QStringList({QStringLiteral("Hommikusöök"), QStringLiteral("3"), QStringLiteral("Lõunasöök"),
                          QStringLiteral("3"), QStringLiteral("Oode"), QStringLiteral("2"), QStringLiteral("Õhtusöök"),
                          QStringLiteral("0")}));
    const QStringList juri = page(QStringLiteral("Jüri Kuusk"));
    QVERIFY(juri.contains(QStringLiteral("Ettemaks eelmisest kuust")));
    QVERIFY(juri.contains(QStringLiteral("Tasuda")));
    QVERIFY(juri.contains(QStringLiteral("10,00")));
    const QStringList ats = page(QStringLiteral("Ats Mänd"));
    // The line says that the fee is not calculated yet. A plain 0,00 would tell the parents that
    // nothing is owed.
    QVERIFY(ats.contains(QStringLiteral("Tasuda (kuu toiduraha on arvutamata)")));

    // The eaters register shows the same number, read-only.
    m.modul.QLapsed.open();
    QStringList references;
    for (m.modul.QLapsed.first(); !m.modul.QLapsed.eof(); m.modul.QLapsed.next())
        references << m.modul.QLapsed.value(QStringLiteral("VIITENR")).toString();
    m.modul.QLapsed.close();
    // These are eaters 12, 11 and 13 in the register's order. The last has the base 113: 21+3+1=25
    // -> 5.
    QCOMPARE(references, (QStringList{QStringLiteral("1122"), QStringLiteral("1119"), QStringLiteral("1135")}));

    // One group, one eater.
    QCOMPARE(makeStatements(m.modul, {QStringLiteral("TÄHT"), 0}).pageCount(), 1);
    QCOMPARE(makeStatements(m.modul, {QString(), 12}).pageCount(), 1);
    // Group 1A exists, but in the other institution. For the selected one it has nobody, and that
    // is an error and not a document without pages.
    QVERIFY_THROWS_EXCEPTION(fb::Error, makeStatements(m.modul, {QStringLiteral("1A"), 0}));
}

void TestBilling::statementsPageByPage()
{
    Module m;
    // Generated eaters beside the fixture's: debts, prepayments, months not calculated, long names.
    for (int i = 0; i < 40; ++i) {
        // The ids start at 100, clear of the fixture's. The remainders of i mix the cases: a name
        // is repeated one to six times, and the groups R0 to R3 have ten eaters each.
        const int id = 100 + i;
        m.db.exec(QStringLiteral("insert into laps (id, asutusid, nimi, grupp, soogid, paevad, liik) "
                                 "values (?, 1, ?, ?, 'HLO', '12345', 0)"),
                  {id, QStringLiteral("Sööja %1 ").arg(i).repeated(1 + i % 6), QStringLiteral("R%1").arg(i % 4)});
        // Every fifth eater, eight in all, gets no fee and so has a month that is not calculated.
        // Among the rest, those whose i divides by 3 have a prepayment and the others a debt.
        if (i % 5)
            m.db.exec(QStringLiteral("insert into tasu (lapsid, kuup, tasu, tasutud, paevi, volg) "
                                     "values (?, '2024-03-01', ?, ?, 10, ?)"),
                      {id, 1.5 * i, 0.25 * (i % 7), i % 3 ? 2.1 * i : -0.7 * i});
        m.db.exec(
            QStringLiteral("insert into soogipaevad (lapsid, kuup, h, l, o, u) values (?, '2024-03-04', 1, ?, 1, ?)"),
            {id, i % 2, i % 3 ? 1 : 0});
    }
    saveBankDetails(m.modul, 1, {kIban, QStringLiteral("Tasuda 20. kuupäevaks.\nTeine rida.")});
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    const report::Document document = makeStatements(m.modul);
    report::savePdf(document, whole);
    // The fixture's 3 eaters and the 40 made here, one page for each. The function that writes
    // page by page returns the number of pages it wrote.
    QCOMPARE(saveStatementsPdf(m.modul, streamed), 43);
    QCOMPARE(document.pageCount(), 43);
    // The same bytes once the moment of making and the random document id are set aside.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return reporttest::withoutStamps(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    };
    const QByteArray a = bytes(whole);
    // A file that cannot be opened gives no bytes, and two such files would compare as equal.
    // Asking for the PDF header first rules that out.
    QVERIFY(a.startsWith("%PDF-"));
    QVERIFY(a == bytes(streamed));
    // One group; nobody to print leaves no file behind.
    QCOMPARE(saveStatementsPdf(m.modul, streamed, {QStringLiteral("R1"), 0}), 10);
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    // That nobody is to be printed has to be known before the file is made, or be followed by
    // removing it: an empty file must not be left for the user to find.
    QVERIFY_THROWS_EXCEPTION(fb::Error, saveStatementsPdf(m.modul, none, {QStringLiteral("1A"), 0}));
    QVERIFY(!QFile::exists(none));
}

void TestBilling::bankDetails()
{
    Module m;
    QCOMPARE(readBankDetails(m.modul, 1).iban, QString());
    saveBankDetails(m.modul, 1, {QStringLiteral("ee94 1010 2200 3456 0017"), QStringLiteral("Tasuda 20. kuupäevaks.")});
    QCOMPARE(readBankDetails(m.modul, 1).iban, QStringLiteral("EE941010220034560017"));
    QCOMPARE(readBankDetails(m.modul, 1).text, QStringLiteral("Tasuda 20. kuupäevaks."));
    // The check digits are wrong here, and the next call has nine lines of text. Both are refused
    // as a whole, so the IBAN saved before them is still there afterwards.
    QVERIFY_THROWS_EXCEPTION(fb::Error, saveBankDetails(m.modul, 1, {QStringLiteral("EE951010220034560017"), {}}));
    QVERIFY_THROWS_EXCEPTION(fb::Error, saveBankDetails(m.modul, 1, {{}, QString(QStringLiteral("rida\n")).repeated(9)}));
    QCOMPARE(readBankDetails(m.modul, 1).iban, QStringLiteral("EE941010220034560017"));
    // Statements take the account and the text from what is stored, so these show on the page
    // without being passed to makeStatements.
    const report::Page page = makeStatements(m.modul, {QString(), 11}).pages.front();
    const QStringList texts = page.texts(page.bandsOf(report::BandKind::Detail).front());
    QVERIFY2(texts.contains(QStringLiteral("EE941010220034560017")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("Tasuda 20. kuupäevaks.")));
}

void TestBilling::adminCommands()
{
    TestDatabase db;
    fillEaters(db);
    // kelvo-admin runs as a process of its own and opens the same database, so the test lets go of
    // its connection first. It attaches again at the end to look at the result.
    db.attachment().detach();
    const QStringList month = {QStringLiteral("--institution"), QStringLiteral("1"), QStringLiteral("--month"),
                               QStringLiteral("2024-03")};
    const QStringList import = QStringList{QStringLiteral("import-bank"), kSample} + month;

    AdminRun r = runAdmin(db.dir(), import + QStringList{QStringLiteral("--dry-run")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The command prints amounts with a point, where the window writes 45,50. The figures are
    // those of importMatchesOnceOnly: 4 matched and 8 not.
    QVERIFY2(r.out.contains(QStringLiteral("seotud 4 makset kokku 45.50 EUR, seomata 8")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("midagi ei salvestatud")));
    r = runAdmin(db.dir(), import);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The real import came after the dry run and this is a second one. It finds everything
    // imported already, which also shows that the first was stored.
    r = runAdmin(db.dir(), import);
    QVERIFY2(r.out.contains(QStringLiteral("seotud 0 makset")), qPrintable(r.out));

    const QString pdf = db.dir() + QStringLiteral("/teatised.pdf");
    // The group PÄIKE has eaters 11 and 12, hence two pages.
    r = runAdmin(db.dir(), QStringList{QStringLiteral("statements"), QStringLiteral("--pdf"), pdf, QStringLiteral("--group"),
                             QStringLiteral("PÄIKE")} + month);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("(2 lk)")), qPrintable(r.out));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    file.close();

    // A group as long as the column holds is looked for; a longer one cannot be any eater's.
    const QString other = db.dir() + QStringLiteral("/muud.pdf");
    // Both calls write to one path, so a single check at the end shows that neither left a file.
    auto statements = [&](const QString& group) {
        return runAdmin(db.dir(), QStringList{QStringLiteral("statements"), QStringLiteral("--pdf"), other,
                                              QStringLiteral("--group"), group}
                                      + month);
    };
    // Ten letters, as many as the column holds: the group is searched for, found to have nobody,
    // and the command ends with code 1.
    r = statements(QStringLiteral("PÄIKESELAP"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Valitud asutusel, rühmal või sööjal ei ole kedagi, kellele teatist teha.\n"));
    // With one letter more the argument itself is wrong. The command ends with code 2, so a caller
    // can tell a bad command line from an empty result.
    r = statements(QStringLiteral("PÄIKESELAPS"));
    QCOMPARE(r.code, 2);
    // Only the first line is compared, so whatever follows the message on the error output may
    // change freely.
    QCOMPARE(r.err.section(u'\n', 0, 0),
             QStringLiteral("kelvo-admin: Rühma nimi „PÄIKESELAPS“ on liiga pikk: 11 märki, "
                            "rühma nimes on kuni 10 märki."));
    QVERIFY(!QFile::exists(other));

    // A file that is no bank statement: its message, nothing read.
    r = runAdmin(db.dir(), QStringList{QStringLiteral("import-bank"), pdf} + month);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("XML")), qPrintable(r.err));

    // The test's own connection was given up at the start and is needed for this query. 29.50
    // means that the dry run and the second import added nothing.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    QCOMPARE(db.scalar(QStringLiteral("select tasutud from tasu where lapsid = 11")).toDouble(), 29.50);
}

void TestBilling::adminImportNotes()
{
    TestDatabase db;
    fillEaters(db);
    // The table for bank details comes with the schema steps, so they run before the row is
    // inserted. The IBAN is a valid one, but not that of the statement.
    schema::runSteps(db.attachment());
    db.exec(QStringLiteral("insert into asutus_pank (asutusid, iban) values (1, 'EE382200221020145685')"));
    db.attachment().detach();
    const QStringList import = {QStringLiteral("import-bank"),   kOddFields,
                                QStringLiteral("--institution"), QStringLiteral("1"),
                                QStringLiteral("--month"),       QStringLiteral("2024-03")};

    // Another account, a payment of the month before, the payer and text of an unmatched entry:
    // each printed; the payment outside the month is counted, as the program's Yes does.
    AdminRun r = runAdmin(db.dir(), import + QStringList{QStringLiteral("--dry-run")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The order counts as well: first the warning about the account, then the payments outside the
    // month, then the list. Whoever reads the output meets the doubts before the figures.
    QVERIFY2(r.out.startsWith(QStringLiteral("Hoiatus: väljavõte on konto EE941010220034560017 kohta, asutuse "
                                             "arveldusarve on EE382200221020145685.\n"
                                             "Need maksed on kirjendatud väljaspool kuud märts 2024:\n"
                                             "28.02.2024  8,00 EUR  1122  Jüri Kuusk (PÄIKE)\n")),
             qPrintable(r.out));
    // The output keeps ė and ū, which the database can hold only as their codes.
    QVERIFY2(r.out.contains(QStringLiteral("maksja: Jonas Kazlauskas, Vilniaus g. ė; selgitus: toidu eest, Rūta")),
             qPrintable(r.out));
    // The three payments of the month make 9.00 and the one from February 8.00. There is nobody to
    // ask, so the command counts the latter.
    QVERIFY(r.out.contains(QStringLiteral("seotud 4 makset kokku 17.00 EUR")));
    r = runAdmin(db.dir(), import);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("seotud 4 makset kokku 17.00 EUR")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Maksed on lisatud")));
    // Nothing new: never said to be added.
    r = runAdmin(db.dir(), import);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The payments are known by now. Success is still the exit code, since importing a file twice
    // is no error, but the closing words must not claim that something was added.
    QVERIFY2(!r.out.contains(QStringLiteral("Maksed on lisatud")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Ühtki makset ei lisatud")));

    // A closed month is said before anything else; its dry run matches nothing.
    db.attachment() = fb::Attachment::attach(db.databasePath());
    db.exec(QStringLiteral("insert into suletud_kuu (asutusid, kuup) values (1, '2024-03-01')"));
    db.attachment().detach();
    // mid(2) drops the command and the file but keeps the institution and the month, so the same
    // options go with another file.
    r = runAdmin(db.dir(), QStringList{QStringLiteral("import-bank"), kSample} + import.mid(2)
                               + QStringList{QStringLiteral("--dry-run")});
    // The dry run fails because the month is closed, yet it still prints the list, so the user
    // sees what the file holds.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("Kuu märts 2024 on suletud")), qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("seotud 0 makset")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Kuu on suletud")));
    // A matched line of the list has padding after the word, while the summary has a single space
    // before its count. Looking for three spaces therefore finds listed payments and not the
    // summary.
    QVERIFY(!r.out.contains(QStringLiteral("seotud   ")));
}

void TestBilling::importWindow()
{
    Module m;
    BankImportDialog dialog(m.modul);
    // Not a statement: its message, nothing to store.
    dialog.load(QStringLiteral(KELVO_BILLING_DIR "/tst_billing.cpp"));
    // This source file serves as the one that is no statement. The refusal is shown as an error
    // and leaves the window usable: a good file is loaded next.
    QCOMPARE(m.presenter.errors.size(), 1);
    QVERIFY(m.presenter.errors.front().contains(QStringLiteral("XML")));
    QVERIFY(!dialog.storeButton->isEnabled());

    dialog.load(kSample);
    QCOMPARE(dialog.table->rowCount(), 12);
    QCOMPARE(dialog.table->item(0, 7)->text(), QStringLiteral("Mari Kask (PÄIKE)"));
    QCOMPARE(dialog.table->item(2, 8)->text(), QStringLiteral("Valuuta USD, mitte EUR"));
    QCOMPARE(dialog.summary->text(), QStringLiteral("Seotud 4 makset kokku 45,50 EUR; seomata 8."));
    QCOMPARE(m.paid(11), 0.0); // shown, not stored

    // Declined: nothing stored; agreed: stored once, the button off.
    m.modul.QTasu.open(); // the payments window
    // A single answer is given, for the first click. It declines, so the file stays loaded and the
    // button can be pressed again.
    m.presenter.answers = {mrNo};
    QTest::mouseClick(dialog.storeButton, Qt::LeftButton);
    QCOMPARE(m.paid(11), 0.0);
    // No answer is left for this click, and the presenter then agrees.
    QTest::mouseClick(dialog.storeButton, Qt::LeftButton);
    QCOMPARE(m.paid(11), 29.50);
    QVERIFY(m.presenter.questions.last().startsWith(QStringLiteral("Lisatud 4 makset kokku 45,50 EUR")));
    QVERIFY(!dialog.storeButton->isEnabled());
    // The dataset was opened before the import, so it shows the new sums only if storing has
    // refreshed it. It is read here without being opened again.
    QStringList shownPaid;
    for (m.modul.QTasu.first(); !m.modul.QTasu.eof(); m.modul.QTasu.next())
        shownPaid << m.modul.QTasu.value(QStringLiteral("NIMI")).toString() + u' '
                         + QString::number(m.modul.QTasu.value(QStringLiteral("TASUTUD")).toDouble());
    QCOMPARE(shownPaid, (QStringList{QStringLiteral("Jüri Kuusk 17"), QStringLiteral("Mari Kask 29.5")}));
    m.modul.QTasu.close();
    dialog.load(kSample);
    // Every payment is either known or refused by now, so there is nothing to add and the button
    // stays off.
    QVERIFY(!dialog.storeButton->isEnabled());
    QCOMPARE(dialog.table->item(0, 8)->text(), QStringLiteral("Kanne on juba imporditud"));
    // The eater is still named for a payment imported earlier, so the user can see whom it was
    // counted for.
    QCOMPARE(dialog.table->item(0, 7)->text(), QStringLiteral("Mari Kask (PÄIKE)"));
}

void TestBilling::importWindowQuestions()
{
    Module m;
    saveBankDetails(m.modul, 1, {QStringLiteral("EE382200221020145685"), {}});
    BankImportDialog dialog(m.modul);
    dialog.show();
    dialog.load(kOddFields);
    // At the window's own size every reason is whole on screen, and each cell tells its whole text.
    QHeaderView* header = dialog.table->horizontalHeader();
    // The right edge of the reason column must lie within the visible part of the table. This
    // needs the window shown above, as column widths are settled when it is laid out.
    QVERIFY2(header->sectionViewportPosition(8) + header->sectionSize(8) <= dialog.table->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(header->sectionViewportPosition(8))
                            .arg(header->sectionSize(8))
                            .arg(dialog.table->viewport()->width())));
    // The full text of a cell is in its tooltip, so a cut one can still be read. A reason has to
    // be narrower than its column, and not just equal, to leave room for the cell's margin.
    for (int row = 0; row < dialog.table->rowCount(); ++row)
        for (int column = 0; column < dialog.table->columnCount(); ++column) {
            const QTableWidgetItem* item = dialog.table->item(row, column);
            QCOMPARE(item->toolTip(), item->text());
            if (column == 8)
                QVERIFY2(dialog.table->fontMetrics().horizontalAdvance(item->text()) < header->sectionSize(8),
                         qPrintable(item->text()));
        }
    // The payment outside the month is marked in the list but is still matched. Whether it counts
    // is asked only when the payments are to be added.
    QCOMPARE(dialog.table->item(10, 8)->text(), QStringLiteral("Kirjendatud väljaspool kuud"));
    QCOMPARE(dialog.table->item(9, 9)->text(), QStringLiteral("toidu eest, Rūta"));

    // Asked about the payment of the month before (No: left unmatched), warned of the account.
    m.presenter.answers = {mrNo, mrYes};
    QTest::mouseClick(dialog.storeButton, Qt::LeftButton);
    // Two of the three are questions, about the payment outside the month and about adding with
    // the account warning in front. The third is the closing notice, kept in the same list.
    QCOMPARE(m.presenter.questions.size(), 3);
    QVERIFY2(m.presenter.questions[0].contains(QStringLiteral("28.02.2024  8,00 EUR  1122  Jüri Kuusk (PÄIKE)")),
             qPrintable(m.presenter.questions[0]));
    QVERIFY2(m.presenter.questions[1].startsWith(QStringLiteral("Hoiatus: väljavõte on konto EE941010220034560017")),
             qPrintable(m.presenter.questions[1]));
    QVERIFY(m.presenter.questions[1].endsWith(
        QStringLiteral("\n\nKas lisada seotud maksed sööjate %1 tasutud summadele?").arg(m.modul.PeriodText)));
    QCOMPARE(m.presenter.questions[2], QStringLiteral("Lisatud 3 makset kokku 9,00 EUR."));
    // The 1.00 of the fixture and 4.00. The 8.00 that was said No to is not in it.
    QCOMPARE(m.paid(12), 5.00);

    // Loaded again: the payment of the month before, now said Yes to.
    dialog.load(kOddFields);
    QVERIFY(dialog.storeButton->isEnabled());
    // The three payments of before are known now, so just the one from February is open. No answer
    // is prepared, so the question about it is agreed to and 5.00 becomes 13.00.
    QTest::mouseClick(dialog.storeButton, Qt::LeftButton);
    QCOMPARE(m.presenter.questions.last(), QStringLiteral("Lisatud 1 makset kokku 8,00 EUR."));
    QCOMPARE(m.paid(12), 13.00);

    // Another seat imported the file meanwhile: nothing is said to be added.
    dialog.load(kSample);
    // The window still holds its plan from before this import, in which four payments are matched.
    // On the click they must be checked again; adding by the old plan would count them twice.
    storePayments(m.modul, readCamtFile(kSample));
    QTest::mouseClick(dialog.storeButton, Qt::LeftButton);
    QCOMPARE(m.presenter.questions.last(),
             QStringLiteral("Ühtki makset ei lisatud; kanded on loetletud koos põhjustega."));
    QVERIFY(m.presenter.errors.isEmpty());
}

void TestBilling::bankDetailsWindow()
{
    Module m;
    BankDetailsDialog dialog(m.modul);
    dialog.iban->setText(QStringLiteral("EE95 1010 2200 3456 0017"));
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(m.presenter.errors.size(), 1);
    QVERIFY(m.presenter.errors.front().contains(QStringLiteral("IBAN")));
    // Rejected is also the value a dialog starts with, so this shows that the refused save has not
    // closed it as accepted and the user can correct the number.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    dialog.iban->setText(QStringLiteral("EE94 1010 2200 3456 0017"));
    dialog.text->setPlainText(QStringLiteral("Küsimused: raamatupidaja@example.ee"));
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(readBankDetails(m.modul, 1).iban, QStringLiteral("EE941010220034560017"));

    // The statements window hands its pages to the preview: one eater, one page.
    std::shared_ptr<const report::Document> shown;
    StatementsDialog statements(m.modul, [&](std::shared_ptr<const report::Document> pages) { shown = pages; });
    QCOMPARE(statements.eaters->count(), 3);
    // Button 2 is the choice of a single eater, who is then picked by id and not by place in the
    // list.
    statements.scope->button(2)->setChecked(true);
    statements.eaters->setCurrentIndex(statements.eaters->findData(12));
    QTest::mouseClick(statements.previewButton, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(shown->pageCount(), 1);
    QVERIFY(shown->pages.front().texts(shown->pages.front().bandsOf(report::BandKind::Detail).front())
                .contains(QStringLiteral("Jüri Kuusk")));

    // Saved straight to a file, without the preview: the same bytes as the held pages give.
    shown.reset();
    // A second dialog is made because the first has been set to one eater. This one keeps its
    // starting choice, the whole institution, hence three pages.
    StatementsDialog toFile(m.modul, [&](std::shared_ptr<const report::Document> pages) { shown = pages; });
    const QString path = m.db.dir() + QStringLiteral("/teatised õ.pdf");
    QString proposed;
    // The file dialog holds up the click until it is closed, so what to do with it is arranged
    // beforehand. The proposed name is read before another path is chosen, one with a space and an
    // õ.
    whenModal([&](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(path);
            // accept is protected in QFileDialog, so it is called by name as the slot it is.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    m.presenter.questions.clear();
    QTest::mouseClick(toFile.pdfButton, Qt::LeftButton);
    // The function that would receive the pages for the preview has not been called: the file is
    // written without it.
    QVERIFY(!shown);
    QVERIFY2(proposed.endsWith(QStringLiteral("Toiduraha teatised ") + m.modul.PeriodText + QStringLiteral(".pdf")),
             qPrintable(proposed));
    QCOMPARE(m.presenter.errors.size(), 1); // the IBAN refused above, nothing more
    QCOMPARE(m.presenter.questions,
             QStringList{QStringLiteral("Teatised on salvestatud faili %1 (3 lk).").arg(QDir::toNativeSeparators(path))});
    QCOMPARE(toFile.result(), int(QDialog::Accepted));
    const QString held = m.db.dir() + QStringLiteral("/held.pdf");
    report::savePdf(makeStatements(m.modul), held);
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return reporttest::withoutStamps(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    };
    // Unreadable files give no bytes and would compare as equal, so the saved one is first seen to
    // have some.
    QVERIFY(!bytes(path).isEmpty());
    QCOMPARE(bytes(path), bytes(held));
}

QTEST_MAIN(TestBilling)
#include "tst_billing.moc"
