#pragma once

#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace platform {

class ActivityIndicatorView;
class BarButtonItem;
class Button;
class CollectionViewCell;
class Control;
class ImageView;
class Label;
class NavigationBar;
class NavigationItem;
class Responder;
class ScrollView;
class TableView;
class TableViewCell;
class TextField;
class TextView;
class View;
class ViewController;

// What an object of an interface file is, as far as the loader must know before it makes one: which
// of the platform's interface classes it is or derives from, and its own C++ type. With it the loader
// checks outlets and actions against the members they connect to when it reads the file.
struct InterfaceType {
    enum Kind : unsigned {
        view = 1U << 0,
        control = 1U << 1,
        button = 1U << 2,
        label = 1U << 3,
        imageView = 1U << 4,
        textField = 1U << 5,
        textView = 1U << 6,
        scrollView = 1U << 7,
        tableView = 1U << 8,
        tableViewCell = 1U << 9,
        collectionViewCell = 1U << 10,
        navigationBar = 1U << 11,
        activityIndicator = 1U << 12,
        navigationItem = 1U << 13,
        barButtonItem = 1U << 14,
        viewController = 1U << 15,
        responder = 1U << 16,
    };

    unsigned kinds { 0 };
    std::type_index type { typeid(void) };
    // For messages: the element's name ("button") or the class's registered name.
    std::string name;

    template <typename T>
    static InterfaceType of(std::string name) {
        return { kindsOf<T>(), std::type_index(typeid(T)), std::move(name) };
    }

    bool is(unsigned kind) const { return (kinds & kind) != 0; }

    // Whether an object of this type can be held as a `U`: yes, no, or known only once the object
    // exists (a class of the program's own that is not exactly this type).
    enum class Fit { yes, no, unknown };
    template <typename U>
    Fit fitsAs() const {
        if constexpr (std::is_same_v<U, Responder>) {
            return is(responder) ? Fit::yes : Fit::no;
        } else if constexpr (kindOf<U>() != 0) {
            return is(kindOf<U>()) ? Fit::yes : Fit::no;
        } else {
            return type == std::type_index(typeid(U)) ? Fit::yes : Fit::unknown;
        }
    }

    // The platform's name of an interface class ("Button"), else the C++ type's name.
    template <typename U>
    static std::string nameOf() {
        if constexpr (std::is_same_v<U, Responder>) {
            return "Responder";
        } else if constexpr (kindOf<U>() != 0) {
            return kindName(kindOf<U>());
        } else {
            return demangled(typeid(U));
        }
    }
    static std::string kindName(unsigned kind);
    static std::string demangled(const std::type_info& type);

    // The one kind that `U` itself stands for; 0 for other classes.
    template <typename U>
    static constexpr unsigned kindOf() {
        using std::is_same_v;
        if constexpr (is_same_v<U, View>) {
            return view;
        } else if constexpr (is_same_v<U, Control>) {
            return control;
        } else if constexpr (is_same_v<U, Button>) {
            return button;
        } else if constexpr (is_same_v<U, Label>) {
            return label;
        } else if constexpr (is_same_v<U, ImageView>) {
            return imageView;
        } else if constexpr (is_same_v<U, TextField>) {
            return textField;
        } else if constexpr (is_same_v<U, TextView>) {
            return textView;
        } else if constexpr (is_same_v<U, ScrollView>) {
            return scrollView;
        } else if constexpr (is_same_v<U, TableView>) {
            return tableView;
        } else if constexpr (is_same_v<U, TableViewCell>) {
            return tableViewCell;
        } else if constexpr (is_same_v<U, CollectionViewCell>) {
            return collectionViewCell;
        } else if constexpr (is_same_v<U, NavigationBar>) {
            return navigationBar;
        } else if constexpr (is_same_v<U, ActivityIndicatorView>) {
            return activityIndicator;
        } else if constexpr (is_same_v<U, NavigationItem>) {
            return navigationItem;
        } else if constexpr (is_same_v<U, BarButtonItem>) {
            return barButtonItem;
        } else if constexpr (is_same_v<U, ViewController>) {
            return viewController;
        } else {
            return 0;
        }
    }

    // Every kind that `T` is or derives from (`T` must be complete).
    template <typename T>
    static constexpr unsigned kindsOf() {
        using std::is_base_of_v;
        unsigned k = 0;
        k |= is_base_of_v<View, T> ? unsigned(view) : 0U;
        k |= is_base_of_v<Control, T> ? unsigned(control) : 0U;
        k |= is_base_of_v<Button, T> ? unsigned(button) : 0U;
        k |= is_base_of_v<Label, T> ? unsigned(label) : 0U;
        k |= is_base_of_v<ImageView, T> ? unsigned(imageView) : 0U;
        k |= is_base_of_v<TextField, T> ? unsigned(textField) : 0U;
        k |= is_base_of_v<TextView, T> ? unsigned(textView) : 0U;
        k |= is_base_of_v<ScrollView, T> ? unsigned(scrollView) : 0U;
        k |= is_base_of_v<TableView, T> ? unsigned(tableView) : 0U;
        k |= is_base_of_v<TableViewCell, T> ? unsigned(tableViewCell) : 0U;
        k |= is_base_of_v<CollectionViewCell, T> ? unsigned(collectionViewCell) : 0U;
        k |= is_base_of_v<NavigationBar, T> ? unsigned(navigationBar) : 0U;
        k |= is_base_of_v<ActivityIndicatorView, T> ? unsigned(activityIndicator) : 0U;
        k |= is_base_of_v<NavigationItem, T> ? unsigned(navigationItem) : 0U;
        k |= is_base_of_v<BarButtonItem, T> ? unsigned(barButtonItem) : 0U;
        k |= is_base_of_v<ViewController, T> ? unsigned(viewController) : 0U;
        k |= is_base_of_v<Responder, T> ? unsigned(responder) : 0U;
        return k;
    }
};

}  // namespace platform
