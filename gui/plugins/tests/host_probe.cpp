// The test program's copy of CFixtureProbe, exported by the program: a module must never bind to it.
#include "fixture_probe.h"

namespace Korvel
{

const char* CFixtureProbe::Origin() const
{
    return "host";
}

} // namespace Korvel
