// libvelta-pdv.so: the point-of-sale interface (edoc/pos/U_PDV.h) as a
// library of its own. The interface's code comes whole from its static
// library (linked as a whole archive); this unit only makes the library a
// target of its own and checks that the public header compiles alone.
#include "edoc/pos/U_PDV.h"
