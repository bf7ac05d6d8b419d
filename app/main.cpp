#include "app/CMERIDOXVevoziApp.h"
#include "platform/StandardDescriptors.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // Before anything is opened, so that no port or file becomes stdout or stderr.
    if (!OpenStandardDescriptors())
        return EXIT_FAILURE;
    return CMERIDOXVevoziApp::Start(argc, argv);
}
