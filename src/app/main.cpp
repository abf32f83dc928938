#include "app/CVelkrinApp.h"

int main(int argc, char** argv)
{
    otdr::CVelkrinApp app(argc, argv);
    return app.Run();
}
