/*
 * Assembles one page script from the pieces whose switches are on. The fingerprint switch is read
 * from the stored settings, the other two from the preferences source, at every build, so a
 * changed switch shows only in a script built afterwards. The pieces are constant JavaScript texts
 * that replace built-in functions and properties, which is why they have to run before the page's
 * own code.
 */
#include "webview/privacyscripts.h"

#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/browsersettingsservice.h"

#include <QStringList>

namespace corvane::webview {

// The returned function looks the record up at each call, so it gives the current values, not
// those of the moment it was made.
PrivacyScriptsService::PrefsSource PrivacyScriptsService::browserPrefsRecord()
{
    return [] {
        const auto &record = settings::BrowserPrefs::instance();
        return PrivacyPrefs{record.doNotTrack(), record.blockNotificationPrompts()};
    };
}

QCoro::Task<QString> PrivacyScriptsService::buildEarlyScript()
{
    const BrowserSettings settings = BrowserSettingsService::read(platform::PrefsStore::instance());
    // The source is called without a check, so it must hold a function.
    const PrivacyPrefs prefs = m_source();
    // Set before the early return below, so a build that yields no script still updates it.
    m_fingerprintNoiseIncluded = settings.fingerprintBlock;
    QStringList pieces;
    if (settings.fingerprintBlock)
        pieces.append(fingerprintNoisePiece());
    if (readQuietPromptsPref(prefs))
        pieces.append(quietPromptsPiece());
    if (readGPCPref(prefs))
        pieces.append(privacySignalPiece());
    // Without this the wrapper alone would be returned, a script that is not empty but does
    // nothing.
    if (pieces.isEmpty())
        co_return QString();
    co_return QStringLiteral("(function(){try{") + pieces.join(QLatin1Char('\n')) + QStringLiteral("}catch(e){}})();");
}

// One random seed per window drives the canvas and audio changes. For the canvas, the seed picks a
// byte and the mask rounds it down to the start of a pixel: with seed 0.305, a 10 by 10 canvas has
// 400 bytes, and 0.305 * 400 leads to byte 120, whose lowest bit is flipped. A canvas that gives
// no 2d context is left as it is. In audio, every 1000th sample moves by less than 1e-7. Each
// group has its own try, so an interface the engine lacks does not stop the others.
QString PrivacyScriptsService::fingerprintNoisePiece()
{
    return QStringLiteral(R"JS((function(){try{
var w=window;
if(!w.__cvSeed){w.__cvSeed=Math.random();}
var seed=w.__cvSeed;
try{var oTD=HTMLCanvasElement.prototype.toDataURL;HTMLCanvasElement.prototype.toDataURL=function(){try{var wd=this.width|0,ht=this.height|0;if(wd>0&&ht>0){var ctx=this.getContext('2d');if(ctx){var img=ctx.getImageData(0,0,wd,ht);var i=Math.floor(seed*img.data.length)&~3;img.data[i]=img.data[i]^1;ctx.putImageData(img,0,0);}}}catch(e){}return oTD.apply(this,arguments);};}catch(e){}
try{var oGC=AudioBuffer.prototype.getChannelData;AudioBuffer.prototype.getChannelData=function(){var d=oGC.apply(this,arguments);try{for(var k=0;k<d.length;k+=1000){d[k]=d[k]+(seed-0.5)*1e-7;}}catch(e){}return d;};}catch(e){}
try{var wrap=function(proto){var o=proto.getParameter;proto.getParameter=function(p){if(p===37445)return 'Corvane';if(p===37446)return 'Corvane WebView Renderer';return o.apply(this,arguments);};};wrap(WebGLRenderingContext.prototype);if(w.WebGL2RenderingContext)wrap(WebGL2RenderingContext.prototype);}catch(e){}
try{Object.defineProperty(Navigator.prototype,'hardwareConcurrency',{get:function(){return 4;},configurable:true});Object.defineProperty(Navigator.prototype,'deviceMemory',{get:function(){return 4;},configurable:true});}catch(e){}
try{if(navigator.getBattery){var st={charging:true,chargingTime:0,dischargingTime:Infinity,level:1,onchargingchange:null,onchargingtimechange:null,ondischargingtimechange:null,onlevelchange:null,addEventListener:function(){},removeEventListener:function(){}};navigator.getBattery=function(){return Promise.resolve(st);};}}catch(e){}
}catch(e){}})();)JS");
}

// Answers both the callback and the promise form with 'default', neither granted nor denied,
// without asking the engine.
QString PrivacyScriptsService::quietPromptsPiece()
{
    // Where the site permission shim already stands, its request asks the app, which applies the quiet
    // prompts itself (a decision the site has still reaches it); the stand-in keeps the engine's own
    // request for a shim that comes after it.
    return QStringLiteral(R"JS((function(){try{if(window.Notification){var own=Notification.requestPermission;if(own&&own.__cvAsksApp)return;var quiet=function(cb){try{if(typeof cb==='function')cb('default');}catch(e){}return Promise.resolve('default');};Object.defineProperty(quiet,'__cvEngine',{value:own});Notification.requestPermission=quiet;}}catch(e){}})();)JS");
}

// One preference, doNotTrack, switches both properties. They are defined on the prototype as
// configurable getters, so a later script can still redefine them.
QString PrivacyScriptsService::privacySignalPiece()
{
    return QStringLiteral(R"JS((function(){try{Object.defineProperty(Navigator.prototype,'globalPrivacyControl',{get:function(){return true;},configurable:true});Object.defineProperty(Navigator.prototype,'doNotTrack',{get:function(){return '1';},configurable:true});}catch(e){}})();)JS");
}

} // namespace corvane::webview
