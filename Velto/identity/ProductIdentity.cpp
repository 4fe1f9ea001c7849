// The identity the product hands to the framework.
#include "Velto/identity/VeltoIdentity.h"
#include "qel/core/qel_identity.h"

const ProductIdentity g_ProductIdentity = {kszIdentityProductName, kszIdentityMakerName, kszIdentityVersionText,
                                           kszIdentityWebPage, kszIdentityEmail};
