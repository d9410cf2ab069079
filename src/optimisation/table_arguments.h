// The arguments of a parameter table of interface.h as a struct of named
// pointers, taken in the table's order from an array of pointers to their
// data: QUORVANE_ARGUMENTS(FirstArguments, QUORVANE_HELD_FIRST).
#pragma once

#define QUORVANE_FIELD(name, type, use) QUORVANE_FIELD_##use(type, name)
#define QUORVANE_FIELD_in(type, name) const type* name;
#define QUORVANE_FIELD_out(type, name) type* name;
#define QUORVANE_FIELD_unread(type, name) const type* name;
#define QUORVANE_TAKE(name, type, use) \
    a.name = static_cast<decltype(a.name)>(args[i++]);
#define QUORVANE_ARGUMENTS(Struct, table)                 \
    struct Struct {                                       \
        table(QUORVANE_FIELD)                             \
        static Struct of(void* const* args) {             \
            Struct a;                                     \
            int i = 0;                                    \
            table(QUORVANE_TAKE)                          \
            return a;                                     \
        }                                                 \
    };
