using VeltoEngine;

// Component members as the tests read them, as text.
public static class ComponentChecks
{
    public static string Describe(Component c)
    {
        return c.gameObject.name + "|" + c.transform.GetType().Name + "|rigidbody " + (c.rigidbody == null) + "|" +
               c.GetComponent(typeof(MonoBehaviour)).GetType().Name + "|" +
               c.GetComponent(typeof(Component)).GetType().Name + "|" +
               c.GetComponent(typeof(MessageReceiver)).GetType().Name + "|" +
               (c.GetComponent(typeof(Camera)) == null) + "|" +
               c.GetComponents(typeof(MonoBehaviour)).Length + " " + c.GetComponents(typeof(Component)).Length + " " +
               c.GetComponents(typeof(Component)).GetType().GetElementType().Name + "|" +
               c.CompareTag("Untagged") + " " + c.CompareTag("Player");
    }

    public static string Raises(Component c, string what)
    {
        try
        {
            if (what == "transform")
                return c.transform == null ? "null" : "transform";
            if (what == "gameObject")
                return c.gameObject == null ? "null" : "gameObject";
            if (what == "tag")
                return c.CompareTag("NoSuchTag") ? "true" : "false";
            if (what == "enabled")
                ((Behaviour)c).enabled = false;
            return "no exception";
        }
        catch (System.Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }

    public static void SetEnabled(Behaviour b, bool value) { b.enabled = value; }
    public static void Rename(Object o, string name) { o.name = name; }
    public static void SetHideFlags(Object o, int flags) { o.hideFlags = (HideFlags)flags; }
    public static void Send(Component c, string method) { c.SendMessage(method); }
    public static void SendUp(Component c, string method) { c.SendMessageUpwards(method, null, SendMessageOptions.DontRequireReceiver); }
    public static void Destroy(Object o, float delay) { Object.Destroy(o, delay); }
    public static void DestroyOne(Object o) { Object.Destroy(o); }
    public static void DestroyNow(Object o) { Object.DestroyImmediate(o, true); }
    public static void Keep(Object o) { Object.DontDestroyOnLoad(o); }

    public static string Clone(Object o)
    {
        try
        {
            Object clone = Object.Instantiate(o, new Vector3(1f, 2f, 3f), Quaternion.identity);
            return clone.name + " (" + clone.GetType().Name + ")";
        }
        catch (System.Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }
}
