// towertint: command line -> app.
#include "platform/app/App.h"

int main(int argc, char** argv) {
    return Platform::App::Main(argc, argv);
}
