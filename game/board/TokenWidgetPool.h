#pragma once

// A fixed set of widgets that the mini-game's tokens borrow: the token buttons and the flashes
// behind them. A widget goes back to the end of the pool as soon as its token leaves the
// conveyor, but it is handed out again only once it is idle: hidden, with no show, hide or other
// effect timeline running, and not named busy by the caller (a button still flying to the task
// panel). Taking looks for the first idle widget in pool order, so widgets are used in turn and
// the pool never grows.

#include <algorithm>
#include <functional>
#include <vector>

class KtCandyWidget;

// Hidden, and neither its show nor its hide nor any timeline of its effect runs.
bool IsWidgetIdle(const KtCandyWidget& widget);
// Hides the widget now: every timeline of its effect stops (a show still under way would
// otherwise show it again later) and a pending show or hide is forgotten, so it is idle at once.
void HideWidgetAtOnce(KtCandyWidget& widget);

template <typename Widget> class TokenWidgetPool
{
public:
    using BusyCheck = std::function<bool(const Widget*)>;

    void Add(Widget* widget) { mWidgets.push_back(widget); }
    void Clear() { mWidgets.clear(); }

    // The first idle widget of the pool, left in it; null when none is idle.
    Widget* Peek(const BusyCheck& busy = {}) const
    {
        const auto found = std::find_if(mWidgets.begin(), mWidgets.end(), [&busy](const Widget* widget) {
            return IsWidgetIdle(*widget) && !(busy && busy(widget));
        });
        return found == mWidgets.end() ? nullptr : *found;
    }
    // Takes the first idle widget out of the pool; null when none is idle.
    Widget* Take(const BusyCheck& busy = {})
    {
        Widget* widget = Peek(busy);
        if (widget)
            mWidgets.erase(std::find(mWidgets.begin(), mWidgets.end(), widget));
        return widget;
    }
    // Back to the end of the pool.
    void Return(Widget* widget) { mWidgets.push_back(widget); }

    size_t Size() const { return mWidgets.size(); }
    const std::vector<Widget*>& Widgets() const { return mWidgets; }

private:
    std::vector<Widget*> mWidgets;
};
