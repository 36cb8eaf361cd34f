// How the browser tests launch Chromium: the system's own, headless, without the sandbox
// (the tests may run as root), and with none of the traffic and first-run steps of its own
// that would slow a test down or make it depend on the network.
export const CHROMIUM = Object.freeze({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
