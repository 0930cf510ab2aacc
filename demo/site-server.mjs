// A stand-in for the Mirvane site, for the demo: its app page, invite pages and terms,
// served on loopback. Usage: node demo/site-server.mjs [port]  (0 picks a free port;
// the address is printed on the first line of standard output).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const root = join(dirname(fileURLToPath(import.meta.url)), 'site');
const pages = {
  '/app/': 'app/index.html',
  '/legal': 'legal.html',
};

const server = createServer(async (req, res) => {
  const path = new URL(req.url, 'http://site').pathname;
  const file = pages[path] ?? (/^\/i\/[A-Za-z0-9_-]{1,64}$/.test(path) ? 'invite.html' : null);
  if (!file) {
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
    return;
  }
  const body = await readFile(join(root, file));
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(body);
});

server.on('error', (error) => {
  console.error(`site-server: ${error.message}`);
  process.exit(1);
});
server.listen(Number(process.argv[2] ?? 0), '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}`);
});
