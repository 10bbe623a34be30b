/*
 * Picks a page's texts by band and its bands by kind, scanning in stored order; when nothing
 * matches, the result is empty.
 */
#include "platform/report/PageModel.h"

namespace report {

QStringList Page::texts(int band) const
{
    QStringList out;
    for (const PageItem& item : items)
        if (item.band == band && item.kind == PageItem::Kind::Text)
            out << item.text;
    return out;
}

std::vector<int> Page::bandsOf(BandKind kind) const
{
    std::vector<int> out;
    for (int i = 0; i < int(bands.size()); ++i)
        if (bands[size_t(i)].kind == kind)
            out.push_back(i);
    return out;
}

} // namespace report
