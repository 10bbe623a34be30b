#pragma once
// Suppliers' e-invoices as purchase documents: each invoice read is matched to the institution it
// was sent to, its lines to foodstuffs through the items learnt from earlier invoices, and its
// amounts spread so that the document's sum is the invoice's to the cent. The window
// "E-arved" and kelvo-admin import-invoices / map-items call these same functions.

#include "invoices/EInvoice.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TDModul;

namespace einvoice {

// ---- The institution's parameters

struct InstitutionSettings {
    int institutionId = 0;
    QString registryCode; // the buyer's code its invoices name; empty when not set
    bool pricesWithVat = true; // purchase lines cost with VAT (kindergartens do not deduct it)
};

InstitutionSettings institutionSettings(TDModul& modul, int institutionId);
// In a unit of work of its own; a code that is no registry code (8 digits) is refused in words
// (fb::Error).
void setInstitutionSettings(TDModul& modul, const InstitutionSettings& settings);

// ---- Items learnt

struct Mapping {
    QString supplier; // Invoice::sellerKey()
    QString item; // itemKey(line)
    QString unit; // the line's unit as the invoice gives it; empty when none
    int foodstuff = 0; // 0: not food (transport, deposit, packaging)
    double factor = 1; // the foodstuff's quantity per invoiced unit
    QString name; // the item's name as last seen, for the lists
    bool notFood() const { return foodstuff == 0; }
};

// What an invoice line is known by: the seller's item id, else its name.
QString itemKey(const InvoiceLine& line);

// Every mapping, by supplier, item and unit.
std::vector<Mapping> mappings(TDModul& modul);
// Stores the mappings (a new one, or one that replaces the same supplier, item and unit), all in
// one unit of work of its own; a foodstuff that does not exist, a factor that is not above 0, or
// a key too long for its column refuses the whole set in words (fb::Error) and stores nothing.
void saveMappings(TDModul& modul, const std::vector<Mapping>& mappings);

// The factor offered for a line whose foodstuff is measured in foodstuffUnit ("kg", "l", "tk",
// …): from the unit codes (GRM → kg 0.001, MLT → l 0.001, KGM → kg 1, LTR → l 1, H87/C62/PCE →
// tk 1, …) or a number in the item's name ("10 tk", "1 l", "12x1l", "500 g"). Never assumed: the
// caller shows it as an offer. nullopt when nothing fits.
struct FactorOffer {
    double factor = 1;
    QString why; // "GRM → kg", "nimes „12x1l“"
};
std::optional<FactorOffer> offeredFactor(const InvoiceLine& line, const QString& foodstuffUnit);

// ---- What an import would do

enum class State {
    New, // every line mapped: stored by "Salvesta"
    NeedsMapping, // some line has no mapping yet
    Imported, // stored before, or a second copy of an invoice of the same batch
    OtherInstitution, // its buyer is another institution (or none of the office's)
    Refused, // cannot be stored: reason says why
};
QString stateText(State state); // "uus", "vajab vastavust", "juba imporditud", "teine asutus", "tagasi lükatud"

struct PlannedLine {
    int number = 0; // the invoice's line number
    QString item; // itemKey
    QString unit;
    QString name;
    double quantity = 0; // invoiced, signed as stored (a credit's lines are negative)
    qint64 netCents = 0; // the line's net sum as the invoice has it, signed as stored
    bool mapped = false;
    bool notFood = false;
    int foodstuff = 0;
    QString foodstuffName;
    QString foodstuffUnit;
    double factor = 1;
    double kogus = 0; // quantity × factor: the purchase line's quantity
    qint64 costCents = 0; // the purchase line's sum (with VAT unless the institution deducts it);
                          // for a line that is not food, its sum left out of the document
};

struct PlannedInvoice {
    int file = 0; // index into Plan::files
    int place = 0; // Invoice::placeInFile
    Invoice invoice;
    State state = State::Refused;
    QString reason; // for every state but New: why, in Estonian
    QStringList notices; // what the user should know that does not stop it (a month without
                         // its opening balance, a seller's name shortened for its column)
    bool openingBalanceMissing = false; // its month lacks the opening balance (one of the notices)
    int institutionId = 0; // the buyer's institution, when the office has it
    QString institutionName;
    QDate documentDate; // the delivery date, else the invoice date
    qint64 documentCents = 0; // the purchase document's sum: Σ food lines' costCents
    qint64 nonFoodCents = 0; // left out: the lines that are not food
    int documentId = 0; // Imported: the purchase document stored for it
    std::vector<PlannedLine> lines;
};

// The sum a list shows for an invoice: the document's for a new one, else the invoice's payable
// amount (its total with VAT where it states none), negative for a credit; nullopt when the
// invoice states neither.
std::optional<qint64> listedCents(const PlannedInvoice& p);

struct Plan {
    int institutionId = 0;
    std::vector<InvoiceFile> files;
    std::vector<PlannedInvoice> invoices; // the files' invoices in order
    QStringList fileProblems; // "<file>: <why>" for the files read as nothing
};

// Files and folders (their *.xml files, in name order) read into memory; reading never throws.
std::vector<InvoiceFile> readPaths(const QStringList& paths);

// Matches every invoice of the files for the institution. Reads only. Mappings not stored yet
// (the user's choices in the window) count as stored.
Plan planImport(TDModul& modul, int institutionId, std::vector<InvoiceFile> files,
                const std::vector<Mapping>& pending = {});

// Plans again under the institution's lock and stores, in one unit of work: the pending mappings,
// each chosen invoice that is New as a purchase document with its lines, its record and its file.
// `chosen` holds indices into plan.invoices; an invoice that is no longer New is left out.
// Throws the error and keeps nothing when any of it fails. Returns the plan as stored (the stored
// invoices Imported, their documentId set).
Plan storeImport(TDModul& modul, const Plan& plan, const std::vector<int>& chosen,
                 const std::vector<Mapping>& pending = {});

// ---- The lines for the spreadsheet

// "tarnija;artikkel;yhik;nimetus;kaup;tegur" and a row per distinct line still without a mapping.
QByteArray unmappedCsv(const Plan& plan);
// Reads that CSV back (kaup a foodstuff code or "-" for not food, tegur with a decimal comma or
// point; UTF-8, or the Baltic Windows code page a spreadsheet saves in) and stores it with
// saveMappings; a bad row refuses all with its line number (fb::Error). Rows whose kaup is still
// empty are left for later.
struct CsvImport {
    int stored = 0;
    int empty = 0;
};
CsvImport importMappingsCsv(TDModul& modul, const QByteArray& csv);

} // namespace einvoice
