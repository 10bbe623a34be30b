/*
 * Prepares SQL with Firebird, sends parameter values to it and turns the rows that come back into
 * QVariants. A Statement and the Cursors it opens share one core, which owns the prepared
 * statement, the message buffers and the open result set, so a cursor keeps working after its
 * Statement is gone. Values set by position or name wait in the core until execute or open packs
 * them into the input message. Output travels the other way: a row lands in the core's output
 * buffer and is decoded from there. The core holds one open result set at a time, so running the
 * statement again ends the cursor before it.
 */
#include "platform/fb/Statement.h"

#include "platform/fb/Client.h"
#include "platform/fb/SqlParams.h"
#include "platform/fb/Win1252.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

namespace fb {

using namespace detail;

// The value is an integer scaled by a power of ten: value 1234 with scale 2 gives 12.34. The
// result is a binary double and so may be a close neighbour of the decimal number; toString works
// on the digits instead.
double Numeric::toDouble() const
{
    return double(value) / std::pow(10.0, scale);
}

QString Numeric::toString() const
{
    if (scale <= 0)
        return QString::number(value * qint64(std::pow(10, -scale)));
    const bool negative = value < 0;
    // Padding to scale + 1 digits guarantees one digit before the point: value 5 with scale 2
    // becomes "005" and then "0.05". The sign is set aside first, or the zeros would land in front
    // of it.
    QString digits = QString::number(negative ? -value : value).rightJustified(scale + 1, u'0');
    digits.insert(digits.size() - scale, u'.');
    return negative ? u'-' + digits : digits;
}

namespace detail {

// Days between Firebird's day 0 (17 November 1858) and the Julian day count.
constexpr qint64 kJulianOffset = 2400001;

// A date as Firebird counts it. An invalid date (year 0) has no day number, and one outside
// Firebird's years 1 to 9999 none that fits: refused rather than wrapped.
ISC_DATE iscDate(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw Error(QStringLiteral("Kuupäev %1 ei ole lubatud.").arg(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("?")));
    // 18 November 1858 has Julian day 2400002 and so becomes 1; earlier dates come out negative.
    return ISC_DATE(date.toJulianDay() - kJulianOffset);
}

// What kind of value a parameter carries; a change rebuilds the input message layout.
enum class ParamKind { Null, Int, Double, Numeric, Text, Binary, Blob, Date, Time, Timestamp, Bool };

// Bytes longer than a message's text field holds travel as a blob.
constexpr qsizetype kMaxVaryingBytes = 32000;

// Everything a prepared statement needs, shared by Statement and its Cursors through a shared_ptr.
// The attachment is the first member, so it is destroyed last, after the metadata references that
// depend on it.
struct StatementCore {
    std::shared_ptr<AttachmentCore> attachment;
    // Owned through a raw pointer and given back in the destructor, because a successful free()
    // already releases the handle.
    Firebird::IStatement* stmt = nullptr;
    QString sql;
    StatementKind kind = StatementKind::Other;

    std::vector<QString> paramNames; // per position
    std::vector<QVariant> params;
    // The parameter layout as the server described it. It is kept unchanged as the base for each
    // new inMeta, so that a NULL can still take the server's type after the same position carried
    // something else.
    Ref<Firebird::IMessageMetadata> inDescribed;
    Ref<Firebird::IMessageMetadata> inMeta; // layout for the current parameter kinds
    std::vector<ParamKind> inKinds;
    std::vector<int> inScales;
    // Encoded byte lengths. Together with the kinds and scales they tell whether inMeta still fits
    // the current values.
    std::vector<int> inLengths;
    QByteArray inBuf;

    Ref<Firebird::IMessageMetadata> outMeta;
    std::vector<Column> columns;
    // Copied from outMeta once at prepare time, indexed like columns, so that decoding a row does
    // not have to query the metadata for each value.
    std::vector<unsigned> outTypes, outOffsets, outNullOffsets;
    std::vector<int> outSqlScales;
    std::vector<unsigned> outCharsets;
    std::vector<int> outSubTypes;
    QByteArray outBuf;
    std::vector<QVariant> outputRow;
    quint64 affected = 0;

    // Not null only while a cursor is open; closeCursor is the one place that clears it.
    Firebird::IResultSet* rs = nullptr;
    // Borrowed from the caller's Transaction and never released here. Fetching needs it to open
    // the blobs of a row.
    Firebird::ITransaction* rsTransaction = nullptr;
    // Goes up with each opened cursor. A Cursor remembers the number it was born with and so
    // notices when the result set here belongs to a later one.
    quint64 cursorSerial = 0;

    // The result set goes before the statement it came from. If free() fails, it has not released
    // the handle, so that is done by hand.
    ~StatementCore()
    {
        closeCursor();
        if (stmt) {
            try {
                call([&](ThrowStatusWrapper* s) { stmt->free(s); });
            } catch (const Error&) {
                stmt->release();
            }
        }
    }

    // Does nothing when no cursor is open, so callers need not check. It must not throw, since
    // destructors go through it; a failed close is therefore swallowed. Clearing the pointer is
    // also what makes the Cursor objects report themselves closed.
    void closeCursor() noexcept
    {
        if (!rs)
            return;
        try {
            call([&](ThrowStatusWrapper* s) { rs->close(s); });
        } catch (const Error&) {
            // Its transaction has ended already; only the handle is left to release.
            rs->release();
        }
        rs = nullptr;
        rsTransaction = nullptr;
    }

    // Fills the public column descriptions and the parallel arrays used by decode, then sizes the
    // row buffer. A statement without output gets zero columns, which execute takes as the sign
    // that there is no row to read.
    void describeOutput(ThrowStatusWrapper* s)
    {
        outMeta.reset(stmt->getOutputMetadata(s));
        const unsigned count = outMeta->getCount(s);
        columns.resize(count);
        outTypes.resize(count);
        outOffsets.resize(count);
        outNullOffsets.resize(count);
        outSqlScales.resize(count);
        outCharsets.resize(count);
        outSubTypes.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Column& c = columns[i];
            c.name = QString::fromUtf8(outMeta->getField(s, i));
            c.alias = QString::fromUtf8(outMeta->getAlias(s, i));
            c.relation = QString::fromUtf8(outMeta->getRelation(s, i));
            c.nullable = outMeta->isNullable(s, i);
            c.length = int(outMeta->getLength(s, i));
            // The lowest bit of an SQL type only says that the value may be NULL. Without it the
            // type can be compared with the plain constants here and in decode.
            const unsigned type = outMeta->getType(s, i) & ~1u;
            const int scale = outMeta->getScale(s, i);
            const unsigned charset = outMeta->getCharSet(s, i);
            const int subType = outMeta->getSubType(s, i);
            // Firebird gives decimal places as a negative power of ten, the column as a positive
            // count: NUMERIC(9,2) arrives as -2 and is shown as 2. The signed form is kept in
            // outSqlScales for decoding.
            c.scale = scale < 0 ? -scale : 0;
            switch (type) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                c.type = scale < 0 ? ColumnType::Numeric : ColumnType::Integer;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                c.type = ColumnType::Double;
                break;
            case SQL_TEXT:
            case SQL_VARYING:
                // The low byte is the character set, the rest the collation. OCTETS marks raw
                // bytes, which must not go through text decoding.
                c.type = (charset & 0xFF) == kCharsetOctets ? ColumnType::Binary : ColumnType::Text;
                break;
            case SQL_TYPE_DATE:
                c.type = ColumnType::Date;
                break;
            case SQL_TYPE_TIME:
                c.type = ColumnType::Time;
                break;
            case SQL_TIMESTAMP:
                c.type = ColumnType::Timestamp;
                break;
            case SQL_BOOLEAN:
                c.type = ColumnType::Boolean;
                break;
            case SQL_BLOB:
                c.type = subType == 1 ? ColumnType::TextBlob : ColumnType::Blob;
                break;
            default:
                c.type = ColumnType::Other;
            }
            outTypes[i] = type;
            outOffsets[i] = outMeta->getOffset(s, i);
            outNullOffsets[i] = outMeta->getNullOffset(s, i);
            outSqlScales[i] = scale;
            outCharsets[i] = charset & 0xFF;
            outSubTypes[i] = subType;
        }
        outBuf = QByteArray(int(outMeta->getMessageLength(s)), '\0');
    }

    // Reads the whole blob into memory. A row carries just the blob's id, so the content has to be
    // fetched while the transaction is still active.
    QByteArray readBlob(ThrowStatusWrapper* s, Firebird::ITransaction* tra, const ISC_QUAD& id)
    {
        ISC_QUAD blobId = id;
        Ref<Firebird::IBlob> blob(attachment->att->openBlob(s, tra, &blobId, 0, nullptr));
        QByteArray data;
        char chunk[16384];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(s, sizeof chunk, chunk, &got);
            // RESULT_SEGMENT means that the segment was longer than the chunk and its rest comes
            // with the next call, so those bytes count as well. Any other result ends the loop.
            if (rc == Firebird::IStatus::RESULT_OK || rc == Firebird::IStatus::RESULT_SEGMENT)
                data.append(chunk, int(got));
            else
                break;
        }
        blob->close(s);
        (void)blob.release(); // close() has released it
        return data;
    }

    // Turns column i of the row in outBuf into a QVariant that owns its data, so the buffer can be
    // overwritten by the next fetch. SQL NULL becomes an invalid QVariant. Numbers are copied out
    // with memcpy rather than read through a cast pointer.
    QVariant decode(ThrowStatusWrapper* s, unsigned i, Firebird::ITransaction* tra)
    {
        const char* buf = outBuf.constData();
        if (*reinterpret_cast<const short*>(buf + outNullOffsets[i]))
            return QVariant();
        const char* p = buf + outOffsets[i];
        const int scale = outSqlScales[i];
        auto scaled = [&](qint64 v) -> QVariant {
            // A stored 12345 with scale -2 becomes the double 123.45; with no decimal places the
            // integer is kept exact.
            return scale < 0 ? QVariant(double(v) / std::pow(10.0, -scale)) : QVariant(v);
        };
        switch (outTypes[i]) {
        case SQL_SHORT: {
            qint16 v;
            std::memcpy(&v, p, sizeof v);
            return scale < 0 ? scaled(v) : QVariant(int(v));
        }
        case SQL_LONG: {
            qint32 v;
            std::memcpy(&v, p, sizeof v);
            return scale < 0 ? scaled(v) : QVariant(int(v));
        }
        case SQL_INT64: {
            qint64 v;
            std::memcpy(&v, p, sizeof v);
            return scaled(v);
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return double(v);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case SQL_TEXT: {
            const int len = columns[i].length;
            // Binary CHAR keeps its full length, because a trailing blank may be part of the data.
            if (outCharsets[i] == kCharsetOctets)
                return QByteArray(p, len);
            // CHAR comes padded with blanks to its length.
            int n = len;
            while (n > 0 && p[n - 1] == ' ')
                --n;
            return win1252::decode(p, n);
        }
        case SQL_VARYING: {
            // A VARYING starts with its length in two bytes, and the content follows; blanks at
            // its end are real and stay.
            quint16 len;
            std::memcpy(&len, p, sizeof len);
            if (outCharsets[i] == kCharsetOctets)
                return QByteArray(p + 2, len);
            return win1252::decode(p + 2, len);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE v;
            std::memcpy(&v, p, sizeof v);
            return QDate::fromJulianDay(qint64(v) + kJulianOffset);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME v;
            std::memcpy(&v, p, sizeof v);
            // Firebird counts time in ten-thousandths of a second, Qt in milliseconds: noon is
            // 432000000 there and 43200000 here. The last digit is dropped.
            return QTime::fromMSecsSinceStartOfDay(int(v / 10));
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP v;
            std::memcpy(&v, p, sizeof v);
            return QDateTime(QDate::fromJulianDay(qint64(v.timestamp_date) + kJulianOffset),
                             QTime::fromMSecsSinceStartOfDay(int(v.timestamp_time / 10)));
        }
        case SQL_BOOLEAN:
            return bool(*reinterpret_cast<const unsigned char*>(p));
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            const QByteArray data = readBlob(s, tra, id);
            // Subtype 1 is text and is decoded, unless its character set is OCTETS; other blobs
            // are returned as bytes.
            return outSubTypes[i] == 1 && outCharsets[i] != kCharsetOctets ? QVariant(win1252::decode(data))
                                                                          : QVariant(data);
        }
        default:
            throw UsageError(QStringLiteral("Tundmatu veeru tüüp: %1").arg(columns[i].alias));
        }
    }

    std::vector<QVariant> decodeRow(ThrowStatusWrapper* s, Firebird::ITransaction* tra)
    {
        std::vector<QVariant> row(columns.size());
        for (unsigned i = 0; i < columns.size(); ++i)
            row[i] = decode(s, i, tra);
        return row;
    }

    // Chooses the wire form from the type held by the QVariant, not from the column it is meant
    // for; converting to the column's type is left to the server. A type without a wire form is
    // refused here, before anything is built from it.
    static ParamKind kindOf(const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return ParamKind::Null;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return ParamKind::Int;
        case QMetaType::Double:
        case QMetaType::Float:
            return ParamKind::Double;
        case QMetaType::QString:
        case QMetaType::QChar:
            return ParamKind::Text;
        case QMetaType::QByteArray:
            return ParamKind::Binary;
        case QMetaType::QDate:
            return ParamKind::Date;
        case QMetaType::QTime:
            return ParamKind::Time;
        case QMetaType::QDateTime:
            return ParamKind::Timestamp;
        case QMetaType::Bool:
            return ParamKind::Bool;
        default:
            if (v.metaType() == QMetaType::fromType<Numeric>())
                return ParamKind::Numeric;
            throw UsageError(QStringLiteral("Parameetri tüüpi %1 ei saa andmebaasi saata.")
                                 .arg(QString::fromLatin1(v.metaType().name())));
        }
    }

    // Stores the data as a new blob in the given transaction and returns the id that goes into the
    // message. The pieces stay within what one segment can hold: 70000 bytes are written as 32000,
    // 32000 and 6000.
    ISC_QUAD writeBlob(ThrowStatusWrapper* s, Firebird::ITransaction* tra, const QByteArray& data)
    {
        ISC_QUAD id{};
        Ref<Firebird::IBlob> blob(attachment->att->createBlob(s, tra, &id, 0, nullptr));
        for (qsizetype at = 0; at < data.size(); at += kMaxVaryingBytes) {
            const qsizetype n = std::min(kMaxVaryingBytes, data.size() - at);
            blob->putSegment(s, unsigned(n), data.constData() + at);
        }
        blob->close(s);
        (void)blob.release(); // close() has released it
        return id;
    }

    // Encodes the texts first, so that a character the database cannot hold stops the
    // statement before anything is sent.
    void buildInput(ThrowStatusWrapper* s, Firebird::ITransaction* tra)
    {
        // Three passes follow: find each value's kind and encoded bytes, rebuild the message
        // layout if these no longer fit it, then write the values at the offsets of that layout.
        const unsigned count = unsigned(params.size());
        std::vector<ParamKind> kinds(count);
        std::vector<QByteArray> bytes(count);
        std::vector<int> scales(count, 0);
        std::vector<int> lengths(count, 0);
        for (unsigned i = 0; i < count; ++i) {
            kinds[i] = kindOf(params[i]);
            if (kinds[i] == ParamKind::Text)
                bytes[i] = win1252::encode(params[i].toString());
            else if (kinds[i] == ParamKind::Binary) {
                bytes[i] = params[i].toByteArray();
                // 32000 bytes still travel inside the message; 32001 turn the parameter into a
                // blob.
                if (bytes[i].size() > kMaxVaryingBytes)
                    kinds[i] = ParamKind::Blob;
            } else if (kinds[i] == ParamKind::Numeric)
                scales[i] = params[i].value<Numeric>().scale;
            // A blob counts as 0, since the message holds only its id; blobs of different sizes
            // can thus share one layout.
            lengths[i] = kinds[i] == ParamKind::Blob ? 0 : int(bytes[i].size());
        }
        // The layout is reused while kinds, scales and lengths all stay the same, which spares the
        // work when one statement runs for many similar rows. Changing a text from "ab" to "abc"
        // is enough to rebuild it. The first run always builds, even with no parameters, because
        // inMeta is still empty.
        if (!inMeta || kinds != inKinds || scales != inScales || lengths != inLengths) {
            Ref<Firebird::IMetadataBuilder> builder(inDescribed->getBuilder(s));
            for (unsigned i = 0; i < count; ++i) {
                auto set = [&](unsigned type, unsigned length, int scale = 0, unsigned charset = 0) {
                    // The added bit marks the type as one that can be NULL, the counterpart of the
                    // bit masked off in describeOutput.
                    builder->setType(s, i, type + 1);
                    builder->setSubType(s, i, 0);
                    builder->setLength(s, i, length);
                    builder->setScale(s, i, scale);
                    builder->setCharSet(s, i, charset);
                };
                switch (kinds[i]) {
                case ParamKind::Null:
                    break; // keeps the type the server described
                case ParamKind::Int:
                    set(SQL_INT64, sizeof(ISC_INT64));
                    break;
                // The sign of the scale is turned round for Firebird: 12.34 is sent as the integer
                // 1234 with scale -2, so no digit passes through a double.
                case ParamKind::Numeric:
                    set(SQL_INT64, sizeof(ISC_INT64), -scales[i]);
                    break;
                case ParamKind::Double:
                    set(SQL_DOUBLE, sizeof(double));
                    break;
                // The declared length is at least 1 even for an empty text; the length prefix
                // written below still says 0.
                case ParamKind::Text:
                    set(SQL_VARYING, unsigned(std::max(1, lengths[i])), 0, kCharsetWin1252);
                    break;
                case ParamKind::Binary:
                    set(SQL_VARYING, unsigned(std::max(1, lengths[i])), 0, kCharsetOctets);
                    break;
                case ParamKind::Blob:
                    set(SQL_BLOB, sizeof(ISC_QUAD));
                    break;
                case ParamKind::Date:
                    set(SQL_TYPE_DATE, sizeof(ISC_DATE));
                    break;
                case ParamKind::Time:
                    set(SQL_TYPE_TIME, sizeof(ISC_TIME));
                    break;
                case ParamKind::Timestamp:
                    set(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
                    break;
                case ParamKind::Bool:
                    set(SQL_BOOLEAN, 1);
                    break;
                }
            }
            inMeta.reset(builder->getMetadata(s));
            // Remembered only after the new layout exists. If building it fails, the old layout
            // and its description still belong together.
            inKinds = kinds;
            inScales = scales;
            inLengths = lengths;
        }

        // A fresh zeroed buffer for each run, so nothing of earlier values is left in the gaps or
        // behind a NULL.
        inBuf = QByteArray(int(inMeta->getMessageLength(s)), '\0');
        char* buf = inBuf.data();
        for (unsigned i = 0; i < count; ++i) {
            short* isNull = reinterpret_cast<short*>(buf + inMeta->getNullOffset(s, i));
            char* p = buf + inMeta->getOffset(s, i);
            const QVariant& v = params[i];
            *isNull = kinds[i] == ParamKind::Null ? -1 : 0;
            // Each case must write exactly the type and size that the layout pass set for the same
            // kind; a change in one switch needs the same change in the other.
            switch (kinds[i]) {
            case ParamKind::Null:
                break;
            case ParamKind::Int: {
                const qint64 x = v.toLongLong();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case ParamKind::Numeric: {
                const qint64 x = v.value<Numeric>().value;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case ParamKind::Double: {
                const double x = v.toDouble();
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case ParamKind::Text:
            case ParamKind::Binary: {
                const quint16 len = quint16(bytes[i].size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + 2, bytes[i].constData(), len);
                break;
            }
            // The blob is created now, in the transaction that will run the statement, and just
            // its id goes into the message.
            case ParamKind::Blob: {
                const ISC_QUAD id = writeBlob(s, tra, bytes[i]);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            case ParamKind::Date: {
                const ISC_DATE x = iscDate(v.toDate());
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case ParamKind::Time: {
                // Milliseconds become ten-thousandths of a second, the reverse of decode: 1500 ms
                // is sent as 15000.
                const ISC_TIME x = ISC_TIME(v.toTime().msecsSinceStartOfDay()) * 10;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case ParamKind::Timestamp: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP x;
                x.timestamp_date = iscDate(dt.date());
                x.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case ParamKind::Bool:
                *reinterpret_cast<unsigned char*>(p) = v.toBool() ? 1 : 0;
                break;
            }
        }
    }
};

} // namespace detail

namespace {

// Translates the server's own classification of the prepared statement, so the SQL text is never
// examined for it. Types without a case here count as Other and are run with execute.
StatementKind kindFromInfo(unsigned type)
{
    switch (type) {
    case isc_info_sql_stmt_select:
        return StatementKind::Select;
    case isc_info_sql_stmt_select_for_upd:
        return StatementKind::SelectForUpdate;
    case isc_info_sql_stmt_insert:
        return StatementKind::Insert;
    case isc_info_sql_stmt_update:
        return StatementKind::Update;
    case isc_info_sql_stmt_delete:
        return StatementKind::Delete;
    case isc_info_sql_stmt_exec_procedure:
        return StatementKind::ExecProcedure;
    case isc_info_sql_stmt_ddl:
        return StatementKind::Ddl;
    default:
        return StatementKind::Other;
    }
}

// Gate for the Statement methods: a Statement without a core has nothing prepared, and using it
// gives a UsageError instead of a null pointer access.
StatementCore& need(const std::shared_ptr<StatementCore>& d)
{
    if (!d)
        throw UsageError(QStringLiteral("Lause on ette valmistamata."));
    return *d;
}

// Separates the two ways to run a statement: open takes these kinds, execute refuses them.
bool isSelect(StatementKind k)
{
    return k == StatementKind::Select || k == StatementKind::SelectForUpdate;
}

} // namespace

// Replaces the named parameters, prepares the text and reads both descriptions. The core is built
// in a local variable and handed to d at the very end; if a step throws, the local core's
// destructor frees what was already prepared.
Statement::Statement(Transaction& transaction, const QString& sql)
{
    auto core = std::make_shared<StatementCore>();
    core->attachment = transaction.attachment().core();
    if (!core->attachment || !core->attachment->att)
        throw UsageError(QStringLiteral("Andmebaasiühendus puudub."));
    core->sql = sql;
    ParsedSql parsed = parseParams(sql);
    const QByteArray text = win1252::encode(parsed.sql);
    Firebird::ITransaction* tra = transaction.handle();
    call([&](ThrowStatusWrapper* s) {
        core->stmt = core->attachment->att->prepare(s, tra, unsigned(text.size()), text.constData(), kDialect,
                                                    Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        core->kind = kindFromInfo(core->stmt->getType(s));
        core->inDescribed.reset(core->stmt->getInputMetadata(s));
        const unsigned inCount = core->inDescribed->getCount(s);
        // Names and server inputs are matched purely by position, so differing counts would put
        // values in the wrong places.
        if (inCount != parsed.paramNames.size())
            throw UsageError(QStringLiteral("Parameetrite arv ei klapi: %1").arg(sql));
        core->describeOutput(s);
    });
    core->paramNames = std::move(parsed.paramNames);
    // Every parameter starts as NULL, and one that is never set is sent as such.
    core->params.assign(core->paramNames.size(), QVariant());
    d = std::move(core);
}

const QString& Statement::sql() const
{
    return need(d).sql;
}

StatementKind Statement::kind() const
{
    return need(d).kind;
}

int Statement::paramCount() const
{
    return int(need(d).params.size());
}

// Lists each name once, in order of first use, and leaves out positional parameters. For ":a, :b,
// :a, ?" it gives A and B, while paramCount gives 4.
QStringList Statement::paramNames() const
{
    QStringList names;
    for (const QString& n : need(d).paramNames)
        if (!n.isEmpty() && !names.contains(n))
            names << n;
    return names;
}

bool Statement::hasParam(QStringView name) const
{
    for (const QString& n : need(d).paramNames)
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Positions count from 0 and include the repeats of a name. The value is merely stored; its type
// is checked when the statement runs.
void Statement::setParam(int index, const QVariant& value)
{
    StatementCore& c = need(d);
    if (index < 0 || index >= int(c.params.size()))
        throw UsageError(QStringLiteral("Parameetrit %1 ei ole.").arg(index));
    c.params[size_t(index)] = value;
}

// A name may stand at several positions, and all of them get the value, so the loop does not stop
// at the first match.
void Statement::setParam(QStringView name, const QVariant& value)
{
    StatementCore& c = need(d);
    bool found = false;
    for (size_t i = 0; i < c.paramNames.size(); ++i) {
        if (!c.paramNames[i].isEmpty() && c.paramNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            c.params[i] = value;
            found = true;
        }
    }
    if (!found)
        throw UsageError(QStringLiteral("Parameetrit %1 ei ole.").arg(name));
}

// Unlike setParam, an index out of range is no error here and looks the same as an unset
// parameter.
QVariant Statement::param(int index) const
{
    const StatementCore& c = need(d);
    return index >= 0 && index < int(c.params.size()) ? c.params[size_t(index)] : QVariant();
}

void Statement::clearParams()
{
    for (QVariant& v : need(d).params)
        v = QVariant();
}

const std::vector<Column>& Statement::columns() const
{
    return need(d).columns;
}

// With repeated aliases the first column wins; the later ones can be reached by index.
static int findColumn(const std::vector<Column>& columns, QStringView alias)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].alias.compare(alias, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Statement::columnIndex(QStringView alias) const
{
    return findColumn(need(d).columns, alias);
}

// Runs a statement that is not a query. A cursor still open on it is closed first. If the
// statement has output columns, its single row is decoded at once and kept for output().
void Statement::execute(Transaction& transaction)
{
    StatementCore& c = need(d);
    if (isSelect(c.kind))
        throw UsageError(QStringLiteral("Päringu tulemust loetakse kursoriga: %1").arg(c.sql));
    c.closeCursor();
    Firebird::ITransaction* tra = transaction.handle();
    call([&](ThrowStatusWrapper* s) {
        c.buildInput(s, tra);
        const bool hasOutput = !c.columns.empty();
        // Emptied before the server is called, so that a failing statement does not leave the
        // previous run's values to be read as its own.
        c.outputRow.clear();
        c.stmt->execute(s, tra, c.inMeta.get(), c.inBuf.data(), hasOutput ? c.outMeta.get() : nullptr,
                        hasOutput ? c.outBuf.data() : nullptr);
        c.affected = c.stmt->getAffectedRecords(s);
        // Decoded inside the same call because blob columns need the status object and the
        // transaction.
        if (hasOutput)
            c.outputRow = c.decodeRow(s, tra);
    });
}

quint64 Statement::rowsAffected() const
{
    return need(d).affected;
}

// Throws until an execute has produced a row, since the stored row is empty before that.
QVariant Statement::output(int index) const
{
    const StatementCore& c = need(d);
    if (index < 0 || index >= int(c.outputRow.size()))
        throw UsageError(QStringLiteral("Väljundit %1 ei ole.").arg(index));
    return c.outputRow[size_t(index)];
}

QVariant Statement::output(QStringView alias) const
{
    const int i = columnIndex(alias);
    if (i < 0)
        throw UsageError(QStringLiteral("Väljundit %1 ei ole.").arg(alias));
    return output(i);
}

// Runs a query and returns a Cursor placed before its first row. Any earlier cursor of this
// statement is closed, because the core has room for one result set and one row buffer.
Cursor Statement::open(Transaction& transaction)
{
    StatementCore& c = need(d);
    if (!isSelect(c.kind))
        throw UsageError(QStringLiteral("Lause ei ole päring: %1").arg(c.sql));
    c.closeCursor();
    Firebird::ITransaction* tra = transaction.handle();
    call([&](ThrowStatusWrapper* s) {
        c.buildInput(s, tra);
        c.rs = c.stmt->openCursor(s, tra, c.inMeta.get(), c.inBuf.data(), c.outMeta.get(), 0);
    });
    c.rsTransaction = tra;
    // Raised before the Cursor is made, whose constructor takes this number as its own.
    ++c.cursorSerial;
    return Cursor(d);
}

// --- Cursor

Cursor::Cursor(std::shared_ptr<detail::StatementCore> core)
    : d(std::move(core))
{
    m_serial = d->cursorSerial;
}

Cursor::~Cursor()
{
    close();
}

// The result set must exist and also be this cursor's own: if cursor 1 is still around when the
// statement opens cursor 2, the serial no longer matches and cursor 1 counts as closed.
bool Cursor::isOpen() const
{
    return d && d->rs && d->cursorSerial == m_serial;
}

// Fetches into the core's shared buffer and decodes at once into this cursor's own row. After the
// last row the cursor closes itself and the row is emptied, so further calls return false and
// value() throws.
bool Cursor::next()
{
    if (!isOpen())
        return false;
    StatementCore& c = *d;
    const bool got = call([&](ThrowStatusWrapper* s) {
        if (c.rs->fetchNext(s, c.outBuf.data()) != Firebird::IStatus::RESULT_OK)
            return false;
        m_row = c.decodeRow(s, c.rsTransaction);
        return true;
    });
    if (!got) {
        m_row.clear();
        close();
    }
    return got;
}

const std::vector<QVariant>& Cursor::row() const
{
    return m_row;
}

// Moves the row out without copying it. The cursor's row is empty afterwards, so value() throws
// until next() has brought another.
std::vector<QVariant> Cursor::takeRow()
{
    return std::move(m_row);
}

QVariant Cursor::value(int index) const
{
    if (index < 0 || index >= int(m_row.size()))
        throw UsageError(QStringLiteral("Veergu %1 ei ole.").arg(index));
    return m_row[size_t(index)];
}

QVariant Cursor::value(QStringView alias) const
{
    const int i = d ? findColumn(d->columns, alias) : -1;
    if (i < 0)
        throw UsageError(QStringLiteral("Veergu %1 ei ole.").arg(alias));
    return value(i);
}

const std::vector<Column>& Cursor::columns() const
{
    // Gives a cursor without a core something lasting to refer to, as the method returns a
    // reference.
    static const std::vector<Column> none;
    return d ? d->columns : none;
}

// The check matters for an outdated cursor: without it, destroying the old object would close the
// result set of the newer one. The row read last stays readable.
void Cursor::close()
{
    if (isOpen())
        d->closeCursor();
}

} // namespace fb
