/*
 * Ends its ad steps without doing any work: the set-up finishes at once and loading an
 * interstitial answers false.
 */
#include "accounts/backendservice.h"

namespace corvane::accounts {

QCoro::Task<> AdBootstrap::ensureInitialized() { co_return; }

AdConsentManager &AdConsentManager::instance()
{
    static AdConsentManager manager;
    return manager;
}

QCoro::Task<bool> AdConsentManager::loadInterstitialAd()
{
    co_await AdBootstrap::ensureInitialized();
    co_return false;
}

} // namespace corvane::accounts
