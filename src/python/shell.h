#pragma once
// Shells: what Python builds of a module class is a C++ subclass of it that lets a Python
// subclass override Qt's virtual handlers, as PySide2's own classes do. Each override of a
// handler asks the object's wrapper for a Python method of that name defined below the module's
// classes (in a Python subclass, or on the instance); without one, the C++ class's handler runs.

#include <QDialog>
#include <QEvent>
#include <QtGui/QtEvents>
#include <QSize>
#include <QThread>
#include <QWidget>
#include <type_traits>
#include <utility>

#include "python/pyside.h"

namespace toklo::py {

// Each runs the Python override `name` of object's wrapper, if a Python class defines one, and
// returns true; false when there is none (or Python cannot be called now), so the caller runs its
// C++ handler. An error in the override is reported and counts as handled.
bool override_event(const QObject* object, const char* name, QEvent* event, const char* event_class);
bool override_bool_event(const QObject* object, const char* name, QEvent* event, const char* event_class,
                         bool& result);
bool override_event_filter(const QObject* object, QObject* watched, QEvent* event, bool& result);
bool override_no_args(const QObject* object, const char* name);
bool override_int(const QObject* object, const char* name, int value);
bool override_size(const QObject* object, const char* name, QSize& result);

#define TOKLO_SHELL_EVENT(name, Event, module)                                  \
    void name(Event* event) override {                                          \
        if (!override_event(this, #name, event, #module "." #Event))            \
            Base::name(event);                                                  \
    }

// The handlers of QObject.
template <typename Base>
class ObjectShell : public Base {
public:
    using Base::Base;

    bool event(QEvent* event) override {
        bool result = false;
        if (override_bool_event(this, "event", event, "QtCore.QEvent", result))
            return result;
        return Base::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool result = false;
        if (override_event_filter(this, watched, event, result))
            return result;
        return Base::eventFilter(watched, event);
    }
    TOKLO_SHELL_EVENT(timerEvent, QTimerEvent, QtCore)
    TOKLO_SHELL_EVENT(childEvent, QChildEvent, QtCore)
    TOKLO_SHELL_EVENT(customEvent, QEvent, QtCore)
};

// The handlers of QWidget.
template <typename Base>
class WidgetShell : public ObjectShell<Base> {
    using Object = ObjectShell<Base>;

public:
    using Object::Object;

    TOKLO_SHELL_EVENT(mousePressEvent, QMouseEvent, QtGui)
    TOKLO_SHELL_EVENT(mouseReleaseEvent, QMouseEvent, QtGui)
    TOKLO_SHELL_EVENT(mouseDoubleClickEvent, QMouseEvent, QtGui)
    TOKLO_SHELL_EVENT(mouseMoveEvent, QMouseEvent, QtGui)
    TOKLO_SHELL_EVENT(wheelEvent, QWheelEvent, QtGui)
    TOKLO_SHELL_EVENT(keyPressEvent, QKeyEvent, QtGui)
    TOKLO_SHELL_EVENT(keyReleaseEvent, QKeyEvent, QtGui)
    TOKLO_SHELL_EVENT(focusInEvent, QFocusEvent, QtGui)
    TOKLO_SHELL_EVENT(focusOutEvent, QFocusEvent, QtGui)
    TOKLO_SHELL_EVENT(enterEvent, QEvent, QtCore)
    TOKLO_SHELL_EVENT(leaveEvent, QEvent, QtCore)
    TOKLO_SHELL_EVENT(paintEvent, QPaintEvent, QtGui)
    TOKLO_SHELL_EVENT(moveEvent, QMoveEvent, QtGui)
    TOKLO_SHELL_EVENT(resizeEvent, QResizeEvent, QtGui)
    TOKLO_SHELL_EVENT(closeEvent, QCloseEvent, QtGui)
    TOKLO_SHELL_EVENT(contextMenuEvent, QContextMenuEvent, QtGui)
    TOKLO_SHELL_EVENT(tabletEvent, QTabletEvent, QtGui)
    TOKLO_SHELL_EVENT(actionEvent, QActionEvent, QtGui)
    TOKLO_SHELL_EVENT(dragEnterEvent, QDragEnterEvent, QtGui)
    TOKLO_SHELL_EVENT(dragMoveEvent, QDragMoveEvent, QtGui)
    TOKLO_SHELL_EVENT(dragLeaveEvent, QDragLeaveEvent, QtGui)
    TOKLO_SHELL_EVENT(dropEvent, QDropEvent, QtGui)
    TOKLO_SHELL_EVENT(showEvent, QShowEvent, QtGui)
    TOKLO_SHELL_EVENT(hideEvent, QHideEvent, QtGui)
    TOKLO_SHELL_EVENT(changeEvent, QEvent, QtCore)

    QSize sizeHint() const override {
        QSize result;
        if (override_size(this, "sizeHint", result))
            return result;
        return Base::sizeHint();
    }
    QSize minimumSizeHint() const override {
        QSize result;
        if (override_size(this, "minimumSizeHint", result))
            return result;
        return Base::minimumSizeHint();
    }
};

// The handlers of QDialog.
template <typename Base>
class DialogShell : public WidgetShell<Base> {
    using Widget = WidgetShell<Base>;

public:
    using Widget::Widget;

    void accept() override {
        if (!override_no_args(this, "accept"))
            Base::accept();
    }
    void reject() override {
        if (!override_no_args(this, "reject"))
            Base::reject();
    }
    void done(int r) override {
        if (!override_int(this, "done", r))
            Base::done(r);
    }
};

// The body of QThread.
template <typename Base>
class ThreadShell : public ObjectShell<Base> {
    using Object = ObjectShell<Base>;

public:
    using Object::Object;

protected:
    void run() override {
        if (!override_no_args(this, "run"))
            Base::run();
    }
};

#undef TOKLO_SHELL_EVENT

// The shell of a module class, chosen by its nearest Qt base: a dialog, a widget, a thread, or a
// plain QObject (which offers QObject's handlers only).
template <typename T>
struct ShellOf {
    static_assert(std::is_base_of_v<QObject, T>, "a class of the module derives from QObject");
    using type = std::conditional_t<
        std::is_base_of_v<QDialog, T>, DialogShell<T>,
        std::conditional_t<std::is_base_of_v<QWidget, T>, WidgetShell<T>,
                           std::conditional_t<std::is_base_of_v<QThread, T>, ThreadShell<T>, ObjectShell<T>>>>;
};
template <typename T>
using Shell = typename ShellOf<T>::type;

// Builds a T for Python: a shell, which its Python object adopts (pyclass.h).
template <typename T, typename... Args>
Built build(Args&&... args) {
    return Built{new Shell<T>(std::forward<Args>(args)...)};
}

}  // namespace toklo::py
