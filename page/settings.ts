// Build-time settings, read from the environment that CMake passes to `npm run build`.

export const DEFAULT_COMMUNITY_URL = 'https://music.halvenro.com'
export const DEFAULT_ICONFONT_HOST = 'iconfont.halvenro.com'

// The community site keys its app-only behaviour off this exact query.
export const APP_VERSION_QUERY = '/?appver=1.0.1'

export interface PageSettings {
  communityOrigin: string
  frameSrc: string
  iconfontHost: string
}

export class SettingsError extends Error {}

function communityOrigin(raw: string): string {
  let url: URL
  try {
    url = new URL(raw)
  } catch {
    throw new SettingsError(`QORVI_COMMUNITY_URL must be an http(s) origin such as ${DEFAULT_COMMUNITY_URL}, got "${raw}"`)
  }
  // Anything past the origin would be silently dropped or doubled up when the
  // query is appended, so refuse it rather than guess.
  const bare = url.pathname === '/' && !url.search && !url.hash && !url.username && !url.password
  if ((url.protocol !== 'http:' && url.protocol !== 'https:') || !bare) {
    throw new SettingsError(
      `QORVI_COMMUNITY_URL must be an http(s) origin without path, query or credentials, got "${raw}"`,
    )
  }
  return url.origin
}

function iconfontHost(raw: string): string {
  // Spliced into scheme-relative url(//HOST/...) in the style sheet, so only a
  // bare host[:port] is safe there.
  if (!/^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::\d{1,5})?$/.test(raw)) {
    throw new SettingsError(`QORVI_ICONFONT_HOST must be a host name (optionally with :port), got "${raw}"`)
  }
  return raw
}

export function resolveSettings(env: Record<string, string | undefined>): PageSettings {
  // An empty variable is what CMake passes for an unset cache entry.
  const origin = communityOrigin(env.QORVI_COMMUNITY_URL || DEFAULT_COMMUNITY_URL)
  return {
    communityOrigin: origin,
    frameSrc: origin + APP_VERSION_QUERY,
    iconfontHost: iconfontHost(env.QORVI_ICONFONT_HOST || DEFAULT_ICONFONT_HOST),
  }
}
