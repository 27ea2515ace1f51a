using VeltoEngine;

// Turns its object about the vertical axis by 90 degrees per item of an
// object scroll list's position.
public class ListTurntable : MonoBehaviour
{
    public ObjectScrollList scrollList;

    void Update()
    {
        Vector3 e = transform.eulerAngles;
        e.y = scrollList.scrollPosition * 90f;
        transform.eulerAngles = e;
    }
}
