// Raw bytes over one loopback connection, for requests no HTTP client would send.
import net from 'node:net';

/**
 * Connects to 127.0.0.1:`port`, writes `bytes` (a string or Buffer, or an array of
 * them written one after the other), closes the sending side unless `halfClose` is
 * false, and gathers what comes back until the server closes the connection. Rejects
 * after `timeout` milliseconds. Gives the answer as a latin1 string.
 */
export function exchange(port, bytes, { halfClose = true, timeout = 10_000 } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    const chunks = [];
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no end of the connection within ${timeout} ms; got ${Buffer.concat(chunks).length} bytes`));
    }, timeout);
    socket.on('connect', () => {
      for (const piece of [bytes].flat()) socket.write(piece);
      if (halfClose) socket.end();
    });
    socket.on('data', (chunk) => chunks.push(chunk));
    // A server that closes before reading everything may reset the connection.
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(Buffer.concat(chunks).toString('latin1'));
    });
  });
}

/**
 * The status codes of every response in a raw answer, in order. A status line may
 * follow a body without a line end, so it is looked for anywhere.
 */
export function statuses(answer) {
  return [...answer.matchAll(/HTTP\/1\.[01] (\d{3}) [^\r\n]*\r\n/g)].map((match) => Number(match[1]));
}

/** Opens `count` connections to 127.0.0.1:`port` and resolves once all are connected. */
export async function openConnections(port, count) {
  const sockets = [];
  await Promise.all(Array.from({ length: count }, () => new Promise((resolve, reject) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    sockets.push(socket);
    socket.once('connect', resolve);
    socket.once('error', reject);
  })));
  for (const socket of sockets) socket.on('error', () => {});
  return sockets;
}
