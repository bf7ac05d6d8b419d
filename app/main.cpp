#include "app/CMERIDOXVevoziApp.h"

int main(int argc, char** argv)
{
    CMERIDOXVevoziApp app(argc, argv);
    return app.Run();
}
