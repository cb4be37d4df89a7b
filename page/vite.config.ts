import { defineConfig, type Plugin } from 'vitest/config'
import { resolveSettings, SettingsError } from './settings'

const ICONFONT_PLACEHOLDER = '__QORVI_ICONFONT_HOST__'

// The style sheet is kept byte-exact (no minifier), so the host is spliced in
// as plain text before the CSS pipeline sees it.
function iconfontHost(host: string): Plugin {
  return {
    name: 'qorvi-iconfont-host',
    enforce: 'pre',
    transform(code, id) {
      if (id.endsWith('.css') && code.includes(ICONFONT_PLACEHOLDER)) {
        return { code: code.replaceAll(ICONFONT_PLACEHOLDER, host), map: null }
      }
    },
  }
}

// The style sheet is same-origin; the crossorigin flag Vite adds to its link
// would only make the shell's resource handler deal with CORS for nothing.
function plainStylesheetLink(): Plugin {
  return {
    name: 'qorvi-plain-stylesheet-link',
    transformIndexHtml: {
      order: 'post',
      handler: (html) => html.replace(/<link rel="stylesheet" crossorigin href=/g, '<link rel="stylesheet" href='),
    },
  }
}

function settingsOrExit() {
  try {
    return resolveSettings(process.env)
  } catch (e) {
    if (e instanceof SettingsError) {
      console.error(`\nqorvi page: ${e.message}\n`)
      process.exit(1)
    }
    throw e
  }
}

const settings = settingsOrExit()

export default defineConfig({
  plugins: [iconfontHost(settings.iconfontHost), plainStylesheetLink()],
  define: {
    __QORVI_FRAME_SRC__: JSON.stringify(settings.frameSrc),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The minifiers rewrite colours and calc() expressions; the sheet is
    // authored already minified instead.
    cssMinify: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  test: {
    // jsdom leaves iframe sources unfetched unless told otherwise, so the
    // community frame is never requested from a test.
    environment: 'jsdom',
    include: ['tests/**/*.test.ts'],
  },
})
