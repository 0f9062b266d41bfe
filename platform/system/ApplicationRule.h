#pragma once
// One event filter of a kind for the whole application (the wheel rule, the
// paste rule): made once, on the application, so it sees every widget that
// exists now and every one made later; it ends with the application.
#include <QApplication>
#include <QPointer>

namespace sys::detail {

template <class Rule> QPointer<Rule>& applicationRule()
{
    static QPointer<Rule> rule;
    return rule;
}

// Installs a Rule, made with the application as its parent; the rule made,
// or nullptr when one is in place already or there is no QApplication.
template <class Rule> Rule* installApplicationRule()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || applicationRule<Rule>())
        return nullptr;
    auto* rule = new Rule(app);
    applicationRule<Rule>() = rule;
    app->installEventFilter(rule);
    return rule;
}

template <class Rule> bool applicationRuleInstalled()
{
    return !applicationRule<Rule>().isNull();
}

} // namespace sys::detail
