#include "app/CMERIDOXVevoziApp.h"

int main(int argc, char** argv)
{
    return CMERIDOXVevoziApp::Start(argc, argv);
}
