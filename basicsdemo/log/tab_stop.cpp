// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: MIT

#include "log/tab_stop.h"

#include <cmath>
#include <vector>

namespace basics {
namespace {

constexpr qreal kStep = 0.5;
constexpr qreal kWidest = 400;

struct TabbedHead {
    qreal width;  // of the text before the first tab
    int tabs;     // tabs in a row after it
};

// A tab moves on to the next multiple of the distance beyond the current position.
qreal AfterTabs(const TabbedHead& head, qreal distance) {
    qreal x = head.width;
    for (int i = 0; i < head.tabs; ++i)
        x = (std::floor(x / distance) + 1) * distance;
    return x;
}

}  // namespace

std::optional<qreal> AligningTabStop(const QFontMetricsF& metrics, const QStringList& lines) {
    std::vector<TabbedHead> heads;
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        int tabs = 0;
        while (tab + tabs < line.size() && line[tab + tabs] == '\t')
            ++tabs;
        heads.push_back({metrics.horizontalAdvance(line.left(tab)), tabs});
    }
    if (heads.empty())
        return std::nullopt;
    const qreal gap = metrics.horizontalAdvance(' ');
    for (qreal distance = kStep; distance <= kWidest; distance += kStep) {
        const qreal column = AfterTabs(heads.front(), distance);
        bool aligned = true;
        for (const TabbedHead& head : heads) {
            if (std::abs(AfterTabs(head, distance) - column) > 0.01 || column - head.width < gap) {
                aligned = false;
                break;
            }
        }
        if (aligned)
            return distance;
    }
    return std::nullopt;
}

}  // namespace basics
