// A stateful tool server for the assistant's tests, listening on 127.0.0.1 only.
// node server.mjs <node_modules folder> <json|stream> <bearer token> [port]
// Prints "listening <port>" once it accepts connections. A request without the token gets 401;
// a request whose session this process did not hand out gets 400, as the package's own
// examples answer.
import { randomUUID } from 'node:crypto';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';

const [modules, mode, token, portArg] = process.argv.slice(2);
const require = createRequire(modules.replace(/\/?$/, '/'));
const { McpServer } = require('@modelcontextprotocol/sdk/server/mcp.js');
const { StreamableHTTPServerTransport } = require('@modelcontextprotocol/sdk/server/streamableHttp.js');
const { isInitializeRequest } = require('@modelcontextprotocol/sdk/types.js');
const { z } = require('zod');

function toolServer() {
  const server = new McpServer({ name: 'weather-test', version: '1.0.0' });
  server.registerTool('weather', {
    description: 'Forecast for a city',
    inputSchema: { city: z.string() },
  }, async ({ city }) => {
    if (city === 'nowhere')
      throw new Error('unknown city');
    return { content: [{ type: 'text', text: `Sunny in ${city}` }] };
  });
  server.registerTool('temperature', {
    description: 'Temperature as data',
    inputSchema: { city: z.string() },
    outputSchema: { celsius: z.number(), city: z.string() },
  }, async ({ city }) => ({
    content: [{ type: 'image', data: 'iVBORw0KGgo=', mimeType: 'image/png' }],
    structuredContent: { celsius: 21, city },
  }));
  return server;
}

const transports = new Map();

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function refuse(res, status, message) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify({ jsonrpc: '2.0', error: { code: -32000, message }, id: null }));
}

const http = createServer(async (req, res) => {
  try {
    if (req.headers.authorization !== `Bearer ${token}`) {
      res.writeHead(401, { 'WWW-Authenticate': 'Bearer error="invalid_token"' });
      res.end();
      return;
    }
    if (new URL(req.url, 'http://127.0.0.1').pathname !== '/mcp') {
      res.writeHead(404);
      res.end();
      return;
    }
    let body;
    if (req.method === 'POST') {
      try {
        body = JSON.parse(await readBody(req));
      } catch {
        refuse(res, 400, 'Parse error');
        return;
      }
    }
    const sessionId = req.headers['mcp-session-id'];
    let transport = sessionId ? transports.get(sessionId) : undefined;
    if (!transport) {
      if (sessionId || req.method !== 'POST' || !isInitializeRequest(body)) {
        refuse(res, 400, 'Bad Request: No valid session ID provided');
        return;
      }
      transport = new StreamableHTTPServerTransport({
        sessionIdGenerator: () => randomUUID(),
        enableJsonResponse: mode === 'json',
        onsessioninitialized: (id) => transports.set(id, transport),
      });
      transport.onclose = () => transport.sessionId && transports.delete(transport.sessionId);
      await toolServer().connect(transport);
    }
    await transport.handleRequest(req, res, body);
  } catch (e) {
    if (!res.headersSent)
      refuse(res, 500, String(e));
  }
});

http.listen(Number(portArg || 0), '127.0.0.1', () => {
  process.stdout.write(`listening ${http.address().port}\n`);
});
