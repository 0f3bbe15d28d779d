#pragma once

#include "engine/cookerconstants.h"
#include "engine/cookersources.h"

#include <QString>

#include <array>

// The source names a cooker's six modlines chose, each with its kind resolved once, when the
// modline reports it; the key and nav pad cookers keep theirs in one of these and find the
// modlines a value is for through it.
class CookerSourceTable
{
public:
    CookerSourceTable() { m_kinds.fill(CookerSources::Kind::Other); }

    // Replaces the name of one modline; a modline number outside 0 to 5 is ignored.
    void set(int modline, const QString &name)
    {
        if (modline < 0 || modline >= EngineCooker::modlineCount)
            return;
        m_kinds[std::size_t(modline)] = CookerSources::kindOf(name);
        m_names[std::size_t(modline)] = name;
    }

    // The name of a modline (empty until it reports one, and for numbers outside 0 to 5).
    QString name(int modline) const
    {
        if (modline < 0 || modline >= EngineCooker::modlineCount)
            return QString();
        return m_names[std::size_t(modline)];
    }

    // For modlines 0 to 5 only.
    const QString &nameAt(int modline) const { return m_names[std::size_t(modline)]; }
    CookerSources::Kind kindAt(int modline) const { return m_kinds[std::size_t(modline)]; }

    // Calls f(modline), in index order, for every modline whose source is of that kind.
    template <typename F>
    void forEachOfKind(CookerSources::Kind kind, F &&f) const
    {
        for (int n = 0; n < EngineCooker::modlineCount; ++n) {
            if (m_kinds[std::size_t(n)] == kind)
                f(n);
        }
    }

    // Calls f(modline), in index order, for every modline whose source name is exactly text.
    template <typename F>
    void forEachNamed(const QString &text, F &&f) const
    {
        for (int n = 0; n < EngineCooker::modlineCount; ++n) {
            if (m_names[std::size_t(n)] == text)
                f(n);
        }
    }

    // Calls f(modline), in index order, for every modline whose source name contains text.
    template <typename F>
    void forEachContaining(const QString &text, F &&f) const
    {
        for (int n = 0; n < EngineCooker::modlineCount; ++n) {
            if (m_names[std::size_t(n)].contains(text))
                f(n);
        }
    }

private:
    std::array<QString, EngineCooker::modlineCount> m_names;
    std::array<CookerSources::Kind, EngineCooker::modlineCount> m_kinds;
};
