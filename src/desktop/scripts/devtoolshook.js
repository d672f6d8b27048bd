// Records the page's console output, uncaught errors and fetch/XMLHttpRequest calls into window
// globals that the developer tools page reads back. Runs in the page's own world (it wraps the
// page's own objects); installed once per document. Recording never changes what the page's own
// calls do or return.
(function () {
    if (window.__cvDevToolsHooked)
        return true;
    window.__cvDevToolsHooked = true;
    window.__cvDevLogs = [];
    window.__cvDevNet = [];

    function record(name, cap, entry) {
        try {
            var list = window[name];
            if (!Array.isArray(list)) {
                list = [];
                window[name] = list;
            }
            list.push(entry);
            if (list.length > cap)
                list.shift();
        } catch (e) {}
    }
    function log(level, msg) { record('__cvDevLogs', 200, { level: level, msg: msg, ts: Date.now() }); }
    function net(entry) { record('__cvDevNet', 100, entry); }

    ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
        var original = console[level];
        console[level] = function () {
            try {
                var parts = [];
                for (var i = 0; i < arguments.length; i++) {
                    var value = arguments[i];
                    if (value !== null && typeof value === 'object') {
                        try { parts.push(JSON.stringify(value)); } catch (e) { parts.push(String(value)); }
                    } else {
                        parts.push(String(value));
                    }
                }
                log(level, parts.join(' '));
            } catch (e) {}
            try { return original.apply(console, arguments); } catch (e) {}
        };
    });

    window.addEventListener('error', function (event) {
        try {
            log('error', (event.message || 'error') + ' (' + (event.filename || '?') + ':' + (event.lineno || 0) + ')');
        } catch (e) {}
    });
    window.addEventListener('unhandledrejection', function (event) {
        try {
            var reason = event.reason;
            log('error', 'unhandled promise: ' + (reason !== undefined && reason !== null ? String(reason) : 'unknown'));
        } catch (e) {}
    });

    if (typeof window.fetch === 'function') {
        var originalFetch = window.fetch;
        window.fetch = function (input, init) {
            var url = '?', method = 'GET';
            try {
                url = typeof input === 'string' ? input : ((input && input.url) || '?');
                method = (init && init.method) || (input && input.method) || 'GET';
            } catch (e) {}
            var start = Date.now();
            return originalFetch.apply(window, arguments).then(function (response) {
                try {
                    var now = Date.now();
                    net({ kind: 'fetch', url: url, method: method, status: response.status, ms: now - start, ts: now });
                } catch (e) {}
                return response;
            }, function (error) {
                try {
                    var now = Date.now();
                    net({ kind: 'fetch', url: url, method: method, status: 0, ms: now - start, ts: now, err: String(error) });
                } catch (e) {}
                throw error;
            });
        };
    }

    try {
        var proto = XMLHttpRequest.prototype;
        var originalOpen = proto.open, originalSend = proto.send;
        proto.open = function (method, url) {
            try {
                this.__cvMethod = method;
                this.__cvUrl = url;
            } catch (e) {}
            return originalOpen.apply(this, arguments);
        };
        proto.send = function () {
            var xhr = this, start = Date.now();
            try {
                xhr.addEventListener('loadend', function () {
                    try {
                        var now = Date.now();
                        net({ kind: 'xhr', url: xhr.__cvUrl || '?', method: xhr.__cvMethod || 'GET', status: xhr.status,
                              ms: now - start, ts: now });
                    } catch (e) {}
                });
            } catch (e) {}
            return originalSend.apply(this, arguments);
        };
    } catch (e) {}
    return true;
})();
