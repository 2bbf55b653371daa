// The factory table of the windows made by kind.
#include "shared/base/ui/GumpFactory.h"

GumpFactories& GumpFactoryTable() {
    static GumpFactories table;
    return table;
}
