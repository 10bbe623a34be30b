/*
 * Lists the database's users beside a form and adds, changes or removes them. Row n of the table
 * is element n of m_users, which is how current() turns the selection into a user, while m_new
 * marks a form holding a user not stored yet. Selecting a row runs showUser(), which overwrites
 * the form; a successful save or removal rereads everything through refresh(). The changes run
 * inside showingErrors(), whose result tells the caller whether to go on.
 */
#include "app/UsersDialog.h"

#include "data/Selection.h"
#include "data/SignIn.h"
#include "data/WorkLock.h"
#include "data/database.h"
#include "platform/messages/Messages.h"
#include "platform/widgets/ErrorGuard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Every change goes through a short connection of its own (data/Users.h); a refusal is said in
// words and the form keeps what was typed.
template <class Work> bool showingErrors(Work&& work)
{
    // Set only after work() has returned, so an exception of whatever type leaves it false. A
    // database error is caught here and worded by worklock; other exceptions pass on to guarded().
    bool done = false;
    guarded([&] {
        try {
            work();
            done = true;
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
        }
    });
    return done;
}

// Callers use the result as a temporary, so each session ends with the statement that made it and
// none is kept between two clicks.
users::Session session(TDModul& modul)
{
    return users::Session(modul.IBConn.databaseName(), signin::signedInCredentials());
}

} // namespace

UsersDialog::UsersDialog(TDModul& modul, QWidget* parent)
    : QDialog(parent)
    , m_modul(modul)
{
    setWindowTitle(QStringLiteral("Kasutajad"));
    table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({QStringLiteral("Kasutaja"), QStringLiteral("Roll"), QStringLiteral("Asutused")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Tab then leaves the table for the next control instead of walking through its cells.
    table->setTabKeyNavigation(false);

    name = new QLineEdit;
    name->setMaxLength(31);
    role = new QComboBox;
    // The list shows the role's word and carries its database name as data; showUser() finds the
    // entry by that name and saveClick() reads it back.
    for (const QString& word : users::roleWords())
        role->addItem(word, users::roleName(word));
    institutions = new QListWidget;
    for (const InstitutionEntry& e : readInstitutions(modul, false)) {
        m_institutionNames.insert(e.id, e.name);
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(e.id).arg(e.name), institutions);
        // The id travels with the item, so checkedInstitutions() need not parse it out of the "id
        // name" text.
        item->setData(Qt::UserRole, e.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    passwordAgain = new QLineEdit;
    passwordAgain->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Kasutaja"), name);
    form->addRow(QStringLiteral("&Roll"), role);
    form->addRow(QStringLiteral("&Asutused"), institutions);
    form->addRow(QStringLiteral("&Parool"), password);
    form->addRow(QStringLiteral("Parool &uuesti"), passwordAgain);

    newButton = new QPushButton(QStringLiteral("&Lisa"));
    saveButton = new QPushButton(QStringLiteral("&Salvesta"));
    saveButton->setDefault(true); // Enter in the form saves it
    passwordButton = new QPushButton(QStringLiteral("&Muuda parool"));
    removeButton = new QPushButton(QStringLiteral("&Eemalda"));
    auto* done = new QPushButton(QStringLiteral("&Välju"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {newButton, saveButton, passwordButton, removeButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(done);

    auto* sides = new QHBoxLayout;
    sides->addWidget(table, 3);
    sides->addLayout(form, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(table, &QTableWidget::itemSelectionChanged, this, [this] { showUser(); });
    connect(newButton, &QPushButton::clicked, this, [this] { newClick(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(passwordButton, &QPushButton::clicked, this, [this] { passwordClick(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeClick(); });
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

void UsersDialog::refresh(const QString& select)
{
    std::vector<users::User> read;
    // Reads into a local first: if the reading fails, m_users and the table both keep their old
    // content and still match row for row.
    if (!showingErrors([&] { read = session(m_modul).list(); }))
        return;
    m_users = std::move(read);
    // Filling and selecting would otherwise fire itemSelectionChanged and run showUser() midway;
    // it is called once at the end instead.
    const QSignalBlocker blocker(table);
    table->setRowCount(int(m_users.size()));
    // The first row is the fallback when the wanted name is empty or no longer listed; -1 means
    // there is no row to select.
    int chosen = m_users.empty() ? -1 : 0;
    for (int row = 0; row < int(m_users.size()); ++row) {
        const users::User& u = m_users[size_t(row)];
        const bool administrator = u.role == QLatin1String("KELVO_HALDUR");
        table->setItem(row, 0, new QTableWidgetItem(u.name));
        table->setItem(row, 1, new QTableWidgetItem(u.role.isEmpty() ? QStringLiteral("-") : users::roleWord(u.role)));
        table->setItem(row, 2,
                       new QTableWidgetItem(administrator ? QStringLiteral("kõik") : institutionNames(u.institutions)));
        if (u.name == select)
            chosen = row;
    }
    table->resizeColumnsToContents();
    if (chosen >= 0)
        table->selectRow(chosen);
    showUser();
}

QString UsersDialog::institutionNames(const QList<int>& ids) const
{
    QStringList out;
    // An id missing from the names read at construction appears as its number: with 3 known as "A"
    // and 7 unknown, the list 3, 7 gives "A, 7". An empty list gives "-".
    for (const int id : ids)
        out << m_institutionNames.value(id, QString::number(id));
    return out.isEmpty() ? QStringLiteral("-") : out.join(QStringLiteral(", "));
}

// The pointer leads into m_users and is valid only until refresh() replaces that vector. It is
// null for a new user and when nothing is selected; the selection is tested separately because
// clearing it leaves the table's current row in place.
const users::User* UsersDialog::current() const
{
    const int row = table->currentRow();
    if (m_new || row < 0 || row >= int(m_users.size()) || !table->selectionModel()->hasSelection())
        return nullptr;
    return &m_users[size_t(row)];
}

void UsersDialog::showUser()
{
    // Must precede current(), which returns null while m_new is set.
    m_new = false;
    const users::User* u = current();
    name->setText(u ? u->name : QString());
    name->setReadOnly(true);
    // No role shown for a user without one (or a new one): nobody becomes an administrator by default.
    role->setCurrentIndex(u ? role->findData(u->role) : -1);
    for (int i = 0; i < institutions->count(); ++i) {
        QListWidgetItem* item = institutions->item(i);
        item->setCheckState(u && u->institutions.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                                            : Qt::Unchecked);
    }
    password->clear();
    passwordAgain->clear();
    // Without a user there is nothing to act on; newClick() enables saving again for a new one.
    for (QPushButton* b : {saveButton, passwordButton, removeButton})
        b->setEnabled(u != nullptr);
}

void UsersDialog::newClick()
{
    table->clearSelection();
    // Called directly because clearSelection() sends no signal when nothing was selected. The
    // lines after it must stay after it, since showUser() resets m_new, locks the name and
    // disables saving.
    showUser();
    m_new = true;
    name->setReadOnly(false);
    saveButton->setEnabled(true);
    name->setFocus();
}

QList<int> UsersDialog::checkedInstitutions() const
{
    QList<int> out;
    for (int i = 0; i < institutions->count(); ++i)
        if (institutions->item(i)->checkState() == Qt::Checked)
            out << institutions->item(i)->data(Qt::UserRole).toInt();
    return out;
}

void UsersDialog::saveClick()
{
    const QString chosenRole = role->currentData().toString();
    const QList<int> ids = checkedInstitutions();
    QString saved;
    const bool done = showingErrors([&] {
        // With no role chosen the combo box has no current data, so the string is empty. Throwing
        // inside the work leaves the form as typed.
        if (chosenRole.isEmpty())
            throw users::InputError(QStringLiteral("Valige kasutaja roll."));
        if (m_new) {
            const QString user = users::checkedName(name->text().trimmed());
            const QString secret = users::confirmedPassword(password->text(), passwordAgain->text());
            session(m_modul).add(user, secret, chosenRole, ids);
            // Keeps the name as checkedName() returned it, not as typed, because refresh() looks
            // for an exact match.
            saved = user;
        } else if (const users::User* u = current()) {
            // An unchanged role is passed as no value, so only a real change reaches set() as a
            // role. The password fields play no part here; passwordClick() handles them.
            const std::optional<QString> newRole
                = chosenRole == u->role ? std::nullopt : std::optional<QString>(chosenRole);
            session(m_modul).set(u->name, newRole, ids);
            saved = u->name;
        }
    });
    if (!done)
        return;
    if (users::withoutInstitutions(chosenRole, ids))
        MsgBox(3, QStringLiteral("Kasutajal %s ei ole ühtegi asutust: ta ei saa midagi muuta."), saved);
    // Selects the saved user and, through showUser(), ends the new-user state and clears the
    // password fields.
    refresh(saved);
}

void UsersDialog::passwordClick()
{
    const users::User* u = current();
    if (!u)
        return;
    // A copy, so the name does not depend on the pointer into m_users while the work and the
    // message box run.
    const QString user = u->name;
    if (showingErrors([&] {
            session(m_modul).setPassword(user, users::confirmedPassword(password->text(), passwordAgain->text()));
        })) {
        password->clear();
        passwordAgain->clear();
        MsgBox(3, QStringLiteral("Kasutaja %s parool on muudetud."), user);
    }
}

void UsersDialog::removeClick()
{
    const users::User* u = current();
    if (!u)
        return;
    const QString user = u->name;
    if (MsgBox(0, QStringLiteral("Kas eemaldada kasutaja %s? Ta ei saa enam sisse logida."), user) != mrYes)
        return;
    // With no name given, refresh() moves the selection to the first remaining user.
    if (showingErrors([&] { session(m_modul).remove(user); }))
        refresh();
}
